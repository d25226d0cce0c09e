#include "term/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "ending/run_ending.h"

namespace notix {

TerminalKeys::TerminalKeys(int inFd, int wakeFd, KeyDecoder decoder, Hooks hooks,
                           std::chrono::milliseconds escPause)
    : inFd_(inFd),
      wakeFd_(wakeFd),
      decoder_(std::move(decoder)),
      hooks_(std::move(hooks)),
      escPause_(escPause) {}

bool TerminalKeys::EscPauseOver() const {
  return !pending_.empty() && std::chrono::steady_clock::now() - lastInput_ >= escPause_;
}

int TerminalKeys::EscPauseLeftMs() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      escPause_ - (std::chrono::steady_clock::now() - lastInput_));
  return std::max(0, static_cast<int>(left.count()) + 1);
}

void TerminalKeys::CheckSignals() {
  if (hooks_.CheckSignals && hooks_.CheckSignals()) resized_ = true;
}

void TerminalKeys::ReadInput(int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
  if (poll(fds, count, timeoutMs) <= 0) return;  // timeout, or a signal (EINTR)
  if (count == 2 && (fds[1].revents & POLLIN)) {
    char drain[64];
    while (read(wakeFd_, drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    ssize_t n = read(inFd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      lastInput_ = std::chrono::steady_clock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: the run ends as if it had hung up.
      throw RunEnding::BySignal(SIGHUP);
    }
  }
}

std::optional<KeyEvent> TerminalKeys::TakePaste() {
  const std::size_t end = pending_.find(kPasteEnd);
  if (end == std::string::npos) {
    // Keep what may be the start of the end marker with the unread bytes.
    const std::size_t keep = std::min(pending_.size(), kPasteEnd.size() - 1);
    pasteBytes_.append(pending_, 0, pending_.size() - keep);
    pending_.erase(0, pending_.size() - keep);
    return std::nullopt;
  }
  pasteBytes_.append(pending_, 0, end);
  pending_.erase(0, end + kPasteEnd.size());
  inPaste_ = false;
  KeyEvent paste = KeyEvent::Pasted(DecodePaste(pasteBytes_, decoder_.Settings().Utf8));
  pasteBytes_.clear();
  return paste;
}

std::optional<KeyEvent> TerminalKeys::TakeResize() {
  if (!resized_) return std::nullopt;
  resized_ = false;
  return KeyEvent::Resized();
}

std::optional<KeyEvent> TerminalKeys::TakeKey() {
  if (std::optional<KeyEvent> resize = TakeResize()) return resize;
  for (;;) {
    if (inPaste_) return TakePaste();
    if (pending_.empty()) return std::nullopt;
    DecodeResult r = decoder_.Decode(pending_, EscPauseOver());
    if (r.status == DecodeStatus::kNeedMore) return std::nullopt;
    pending_.erase(0, r.bytesConsumed);
    if (r.keyboardFlagsReply && hooks_.KeyboardProtocolReply &&
        hooks_.KeyboardProtocolReply(*r.keyboardFlagsReply)) {
      kittyOn_ = true;
      decoder_.Settings().KeypadReported = true;
    }
    if (r.pasteStart) inPaste_ = true;
    if (r.status != DecodeStatus::kComplete) continue;
    if (r.event.Code == kKeyCtrlZ && hooks_.Suspend) {
      hooks_.Suspend();
      // Continued: the redraw it asks for comes before any further key.
      CheckSignals();
      if (std::optional<KeyEvent> resize = TakeResize()) return resize;
      continue;
    }
    // Only the kitty protocol tells the NumLock state, and only with keys
    // that come as sequences; other keys take the state it told last.
    if (r.locksReported && kittyOn_) {
      numLock_ = r.event.NumLock;
    } else if (!r.locksReported) {
      r.event.NumLock = numLock_;
    }
    return r.event;
  }
}

std::optional<KeyEvent> TerminalKeys::PollKey() {
  CheckSignals();
  ReadInput(0);
  return TakeKey();
}

KeyEvent TerminalKeys::WaitKey() {
  for (;;) {
    CheckSignals();
    if (std::optional<KeyEvent> key = TakeKey()) return *key;
    // A paste has no pause: it waits for its end.
    ReadInput(pending_.empty() || inPaste_ ? -1 : EscPauseLeftMs());
  }
}

}  // namespace notix
