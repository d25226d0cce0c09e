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

namespace {

constexpr char kEscByte = '\x1b';

}  // namespace

std::chrono::milliseconds TerminalKeys::Pause() const {
  const bool sequenceStart = !pending_.empty() && pending_[0] == kEscByte &&
                             decoder_.MatchKnownSequence(pending_).match == SequenceMatch::kPrefix;
  // A sequence begun past its Esc (Esc [, Esc O) keeps no lone Esc
  // waiting, and cut short it would lose its key: it waits the further
  // moment whatever an Esc would do.
  const bool begun = sequenceStart && pending_.size() > 1;
  return (escEndsRun_ && sequenceStart) || begun ? escPause_ + kSlowLinkPause : escPause_;
}

bool TerminalKeys::EscPauseOver() const {
  return !pending_.empty() && std::chrono::steady_clock::now() - lastInput_ >= Pause();
}

int TerminalKeys::EscPauseLeftMs() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      Pause() - (std::chrono::steady_clock::now() - lastInput_));
  return std::max(0, static_cast<int>(left.count()) + 1);
}

void TerminalKeys::CheckSignals() {
  if (hooks_.CheckSignals && hooks_.CheckSignals()) resized_ = true;
}

void TerminalKeys::Received(std::string_view bytes) {
  const auto now = std::chrono::steady_clock::now();
  // An Esc-led start that the plain pause passed over before these came.
  if (!pending_.empty() && pending_[0] == kEscByte && pausedBytes_ == 0 &&
      now - lastInput_ >= escPause_) {
    pausedBytes_ = pending_.size();
  }
  if (!cutShort_.empty() && now - cutAt_ > kSlowLinkPause) cutShort_.clear();
  pending_.append(bytes);
  lastInput_ = now;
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
      Received(std::string_view(buffer, static_cast<std::size_t>(n)));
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

bool TerminalKeys::TakeReply(const DecodeResult& r) {
  if (!r.IsReply()) return false;
  if (r.keyboardFlagsReply && hooks_.KeyboardProtocolReply &&
      hooks_.KeyboardProtocolReply(*r.keyboardFlagsReply)) {
    kittyOn_ = true;
    decoder_.Settings().KeypadReported = true;
  }
  if (r.cursorStyleReply && hooks_.CursorStyleReply) hooks_.CursorStyleReply(*r.cursorStyleReply);
  if (r.deviceAttributesReply && hooks_.DeviceAttributesReply) hooks_.DeviceAttributesReply();
  return true;
}

void TerminalKeys::Consume(std::size_t count) {
  pending_.erase(0, count);
  pausedBytes_ -= std::min(pausedBytes_, count);
}

TerminalKeys::LateTail TerminalKeys::DropLateTail() {
  if (cutShort_.empty()) return LateTail::kNone;
  const KnownSequence known = decoder_.MatchKnownSequence(cutShort_ + pending_);
  if (known.match == SequenceMatch::kPrefix && !EscPauseOver()) return LateTail::kWait;
  const std::size_t cut = cutShort_.size();
  cutShort_.clear();
  if (known.match != SequenceMatch::kFull || known.length <= cut) return LateTail::kNone;
  Consume(known.length - cut);
  if (hooks_.LateTailDropped) hooks_.LateTailDropped();
  return LateTail::kDropped;
}

std::string_view TerminalKeys::BytesToDecode(bool& noMoreBytes) const {
  noMoreBytes = EscPauseOver();
  if (noMoreBytes || pausedBytes_ == 0) return pending_;
  // Bytes came after the pause had passed over those before them: they
  // are the rest of that key sequence, or those before them are a key of
  // their own (a lone Esc, say) and these the next.
  const KnownSequence known = decoder_.MatchKnownSequence(pending_);
  const bool continues = known.match == SequenceMatch::kPrefix ||
                         (known.match == SequenceMatch::kFull && known.length > pausedBytes_);
  if (continues) return pending_;
  noMoreBytes = true;
  return std::string_view(pending_).substr(0, pausedBytes_);
}

std::optional<KeyEvent> TerminalKeys::TakeKey() {
  if (std::optional<KeyEvent> resize = TakeResize()) return resize;
  for (;;) {
    if (inPaste_) return TakePaste();
    if (pending_.empty()) return std::nullopt;
    switch (DropLateTail()) {
      case LateTail::kWait:
        return std::nullopt;
      case LateTail::kDropped:
        continue;
      case LateTail::kNone:
        break;
    }
    bool noMoreBytes = false;
    const std::string_view bytes = BytesToDecode(noMoreBytes);
    DecodeResult r = decoder_.Decode(bytes, noMoreBytes);
    if (r.status == DecodeStatus::kNeedMore) return std::nullopt;
    // A key sequence's start that the pause cut short: its rest may follow.
    // It is no Esc and a typed key (Esc [ is no Esc and [): split, it would
    // type the first byte of the sequence.
    if (noMoreBytes && r.bytesConsumed == bytes.size() &&
        decoder_.MatchKnownSequence(bytes).match == SequenceMatch::kPrefix) {
      cutShort_ = bytes;
      cutAt_ = std::chrono::steady_clock::now();
      r.event.AfterEsc.reset();
    }
    Consume(r.bytesConsumed);
    TakeReply(r);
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

bool TerminalKeys::AwaitDeviceAttributes(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::size_t keys = 0;  // the bytes of keys before the answers, kept
  for (;;) {
    while (!inPaste_ && keys < pending_.size()) {
      const DecodeResult r = decoder_.Decode(std::string_view(pending_).substr(keys), false);
      if (r.status == DecodeStatus::kNeedMore) break;
      if (!TakeReply(r)) {
        keys += r.bytesConsumed;
        continue;
      }
      pending_.erase(keys, r.bytesConsumed);
      // What followed the answer is judged afresh by the pause.
      pausedBytes_ = std::min(pausedBytes_, keys);
      if (r.deviceAttributesReply) return true;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd in{inFd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(inFd_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the terminal is gone: nobody reads it next
    Received(std::string_view(buffer, static_cast<std::size_t>(n)));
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
