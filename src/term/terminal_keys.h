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
  // A slow link: how much longer an Esc that would end the run, or a key
  // sequence begun past its Esc, waits for the rest of the sequence; and
  // how soon after a pause that cut a key sequence short its rest must come
  // to be taken for that rest (and dropped, not typed).
  static constexpr std::chrono::milliseconds kSlowLinkPause{300};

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
    // The terminal answered the query for the cursor style: the DECSCUSR
    // style the user's cursor has.
    std::function<void(int style)> CursorStyleReply;
    // The terminal answered the device attributes query, and so every
    // query sent before it.
    std::function<void()> DeviceAttributesReply;
    // The rest of a key sequence came after the pause had cut it short and
    // was dropped: the user hears the bell.
    std::function<void()> LateTailDropped;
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

  // An Esc that would end the run waits kSlowLinkPause longer for the rest
  // of a key sequence split over a slow link, so that the split never ends
  // the run. Until the program says otherwise, every Esc is taken to end it.
  void SetEscEndsRun(bool ends) override { escEndsRun_ = ends; }

  // Reads the terminal's answers to queries until the one to the device
  // attributes query has come, for at most `limit`, so that none of them
  // reaches whoever reads the terminal next. Keys read meanwhile are kept.
  // True when that answer came.
  bool AwaitDeviceAttributes(std::chrono::milliseconds limit);

 private:
  enum class LateTail { kNone, kDropped, kWait };

  void CheckSignals();
  // Reads what is there, waiting up to `timeoutMs` milliseconds (negative:
  // without limit) for input or a wake-up.
  void ReadInput(int timeoutMs);
  // Appends bytes just read to the pending ones.
  void Received(std::string_view bytes);
  std::optional<KeyEvent> TakeKey();
  std::optional<KeyEvent> TakeResize();
  // The paste, once its end has arrived.
  std::optional<KeyEvent> TakePaste();
  // Acts on the terminal's answer to a query; false when `r` is none.
  bool TakeReply(const DecodeResult& r);
  // Drops the rest of a key sequence cut short by the pause, when that is
  // what the pending bytes begin with.
  LateTail DropLateTail();
  // The bytes to decode now, and whether no more are coming for them.
  std::string_view BytesToDecode(bool& noMoreBytes) const;
  void Consume(std::size_t count);
  // How long the pending bytes wait for more: longer for the start of a key
  // sequence that an Esc ending the run begins, or that has begun past its
  // Esc.
  std::chrono::milliseconds Pause() const;
  bool EscPauseOver() const;
  int EscPauseLeftMs() const;

  int inFd_;
  int wakeFd_;
  KeyDecoder decoder_;
  Hooks hooks_;
  std::chrono::milliseconds escPause_;
  bool escEndsRun_ = true;
  std::string pending_;  // bytes read but not yet decoded
  std::chrono::steady_clock::time_point lastInput_;
  // The first bytes of pending_ that the Esc pause had passed over when
  // more came: the start of a sequence cut short, unless those continue it.
  std::size_t pausedBytes_ = 0;
  // A key sequence's start that the pause cut short and that was taken as
  // a key, and when; its rest may still come.
  std::string cutShort_;
  std::chrono::steady_clock::time_point cutAt_;
  bool kittyOn_ = false;
  bool numLock_ = false;  // as the terminal last reported it
  bool resized_ = false;  // a resize to report
  bool inPaste_ = false;
  std::string pasteBytes_;  // the paste so far
};

}  // namespace notix
