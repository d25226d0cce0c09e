#pragma once
// The keyboard as the PC BIOS offers it: a type-ahead buffer of 15 key
// codes with peek, take and queue-at-end, and the NumLock state. Keys move
// from a KeySource (the terminal, or a script in tests) into the buffer only
// while it has room, so nothing typed ahead is lost. A paste takes one
// place, however long its text.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "kit/key_codes.h"

namespace notix {

// What the user pasted through the terminal: code page 437 characters,
// line breaks and tabs already turned into blanks.
struct PastedText {
  std::string text;
  // Some pasted characters had no place in `text`: characters code page 437
  // lacks, control characters.
  bool lost = false;
};

struct KeyEvent {
  KeyEvent() = default;
  KeyEvent(KeyCode code, bool numLock) : code(code), numLock(numLock) {}
  static KeyEvent Pasted(PastedText text) {
    KeyEvent event(kKeyPaste, false);
    event.paste = std::move(text);
    return event;
  }

  KeyCode code = 0;
  bool numLock = false;  // the NumLock state when the key was pressed
  PastedText paste;      // with kKeyPaste
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A key if one is ready, without waiting.
  virtual std::optional<KeyEvent> PollKey() = 0;
  // Waits for the next key. May end the run (a signal, input closed).
  virtual KeyEvent WaitKey() = 0;
};

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  explicit Keyboard(KeySource& source) : source_(source) {}

  // Called before every wait for a key (the presenter shows the screen).
  void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

  // True when a key is waiting in the buffer (after moving ready keys in).
  bool KeyPressed();
  // The first key in the buffer, waiting for one if needed; not taken.
  KeyCode PeekKey();
  // The first key in the buffer, waiting for one if needed; taken.
  KeyCode ReadKey();
  // Queues `code` at the end of the buffer; false (dropped) when it is full.
  bool QueueKey(KeyCode code);
  // NumLock as of the latest key taken from the source.
  bool NumLockOn() const { return numLock_; }
  // The text of the latest kKeyPaste that ReadKey took. The program never
  // queues kKeyPaste itself.
  const PastedText& TakenPaste() const { return takenPaste_; }

 private:
  void Fill();
  void WaitForKey();
  void Push(const KeyEvent& event);

  KeySource& source_;
  std::function<void()> beforeWait_;
  std::array<KeyCode, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool numLock_ = false;
  std::deque<PastedText> pastes_;  // the texts of the pastes in the buffer, in order
  PastedText takenPaste_;
};

}  // namespace notix
