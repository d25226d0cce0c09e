/*
 * Turns bytes from the input descriptor into key events. ReadInput polls the input and the wake-up
 * descriptor, appends what it reads to pending_ and stamps the time. TakeKey decodes pending_,
 * treating it as complete once the Esc pause has passed since that stamp. PollKey and WaitKey run
 * the signal hook before each look.
 */
#include "term/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "dos/run_ending.h"

namespace notix {

TerminalKeys::TerminalKeys(int inFd, int wakeFd, KeyDecoder decoder, Hooks hooks)
    : inFd_(inFd), wakeFd_(wakeFd), decoder_(std::move(decoder)), hooks_(std::move(hooks)) {}

bool TerminalKeys::EscPauseOver() const {
  return !pending_.empty() && std::chrono::steady_clock::now() - lastInput_ >= kEscPause;
}

int TerminalKeys::EscPauseLeftMs() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      kEscPause - (std::chrono::steady_clock::now() - lastInput_));
  // The +1 keeps the wait from ending early: 0.4 ms left truncates to 0 and becomes 1; time
  // already past becomes 0 or 1.
  return std::max(0, static_cast<int>(left.count()) + 1);
}

void TerminalKeys::ReadInput(int timeoutMs) {
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
  if (poll(fds, count, timeoutMs) <= 0) return;  // timeout, or a signal (EINTR)
  if (count == 2 && (fds[1].revents & POLLIN)) {
    // Emptied so that the next poll does not wake again for the same signal.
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
      RunEnding ending(128 + SIGHUP);
      // The exit status is 128 plus SIGHUP.
      ending.signal = SIGHUP;
      throw ending;
    }
  }
}

std::optional<KeyEvent> TerminalKeys::TakeKey() {
  // Judged once, before the loop, from the time of the last input.
  const bool noMoreBytes = EscPauseOver();
  while (!pending_.empty()) {
    DecodeResult r = decoder_.Decode(pending_, noMoreBytes);
    // An unfinished sequence stays in pending_ until more bytes or the pause's end.
    if (r.status == DecodeStatus::kNeedMore) return std::nullopt;
    pending_.erase(0, r.bytesConsumed);
    // When the hook accepts the reply, the kitty protocol is on and the decoder is told the keypad
    // is reported.
    if (r.keyboardFlagsReply && hooks_.keyboardProtocolReply &&
        hooks_.keyboardProtocolReply(*r.keyboardFlagsReply)) {
      kittyOn_ = true;
      decoder_.Settings().keypadReported = true;
    }
    // Results that are not keys, such as a reply, are consumed and decoding goes on.
    if (r.status != DecodeStatus::kComplete) continue;
    // Only the kitty protocol tells the NumLock state, and only with keys
    // that come as sequences; other keys take the state it told last.
    if (r.locksReported && kittyOn_) {
      numLock_ = r.event.numLock;
    } else if (!r.locksReported) {
      r.event.numLock = numLock_;
    }
    return r.event;
  }
  return std::nullopt;
}

std::optional<KeyEvent> TerminalKeys::PollKey() {
  if (hooks_.checkSignals) hooks_.checkSignals();
  ReadInput(0);
  return TakeKey();
}

KeyEvent TerminalKeys::WaitKey() {
  for (;;) {
    if (hooks_.checkSignals) hooks_.checkSignals();
    if (std::optional<KeyEvent> key = TakeKey()) return *key;
    // With nothing pending it waits without limit; otherwise only until the Esc pause ends, so a
    // lone Esc is then decoded as a key.
    ReadInput(pending_.empty() ? -1 : EscPauseLeftMs());
  }
}

}  // namespace notix
