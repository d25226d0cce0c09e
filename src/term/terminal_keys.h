#pragma once
// Keys from the terminal: bytes read from the input descriptor, decoded
// into BIOS key codes, with the lone-Esc pause, bracketed pastes, and a
// wake-up descriptor for signals.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "kit/keyboard.h"
#include "term/key_decoder.h"

namespace notix {

class TerminalKeys : public KeySource {
 public:
  // How long a lone Esc waits for the rest of a sequence, unless ESCDELAY
  // says otherwise: long enough for a sequence split over a slow remote
  // link.
  static constexpr std::chrono::milliseconds kDefaultEscPause{100};

  struct Hooks {
    // Called before each look at the input; acts on signals that arrived
    // (and may end the run). True when the terminal changed its size.
    std::function<bool()> CheckSignals;
    // The terminal answered the keyboard protocol query with `flags`;
    // answers true when the kitty protocol is now on.
    std::function<bool(int flags)> KeyboardProtocolReply;
    // Ctrl-Z was typed: the program stops until it is continued. Without
    // it, Ctrl-Z is a key.
    std::function<void()> Suspend;
  };

  // Reads `inFd`; `wakeFd` becomes readable when a signal arrived.
  TerminalKeys(int inFd, int wakeFd, KeyDecoder decoder, Hooks hooks,
               std::chrono::milliseconds escPause = kDefaultEscPause);

  // Besides keys: a kPaste event for a bracketed paste, a kResize event once the
  // terminal changed its size.
  std::optional<KeyEvent> PollKey() override;
  // Waits for the next key. Ends the run as a hang-up would
  // (RunEnding::BySignal(SIGHUP)) when the input is closed, and whatever
  // Hooks::CheckSignals ends it for.
  KeyEvent WaitKey() override;

 private:
  void CheckSignals();
  // Reads what is there, waiting up to `timeoutMs` milliseconds (negative:
  // without limit) for input or a wake-up.
  void ReadInput(int timeoutMs);
  std::optional<KeyEvent> TakeKey();
  std::optional<KeyEvent> TakeResize();
  // The paste, once its end has arrived.
  std::optional<KeyEvent> TakePaste();
  bool EscPauseOver() const;
  int EscPauseLeftMs() const;

  int inFd_;
  int wakeFd_;
  KeyDecoder decoder_;
  Hooks hooks_;
  std::chrono::milliseconds escPause_;
  std::string pending_;  // bytes read but not yet decoded
  std::chrono::steady_clock::time_point lastInput_;
  bool kittyOn_ = false;
  bool numLock_ = false;  // as the terminal last reported it
  bool resized_ = false;  // a resize to report
  bool inPaste_ = false;
  std::string pasteBytes_;  // the paste so far
};

}  // namespace notix
