#pragma once
// The keyboard as the PC BIOS offers it: a type-ahead buffer of 15 places
// with peek, take and queue-at-end, and the NumLock state. Events move from
// a KeySource (the terminal, or a script in tests) into the buffer only
// while it has room, so nothing typed ahead is lost. A paste takes one
// place, however long its text.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/key_codes.h"

namespace notix {

// What the user pasted through the terminal: UTF-8 text, line breaks and
// tabs already turned into blanks.
struct PastedText {
  std::string Text;
  // Some pasted bytes had no place in `Text`: control characters, bytes
  // that are no character.
  bool Lost = false;
};

// What comes through the keyboard: a key, or one of the events the terminal
// reports among the keys, in the order they happened.
enum class KeyEventKind {
  kKey,
  kPaste,   // a paste from the terminal, with its text
  kResize,  // the screen changed its size (Screen::Resize has already been called)
  // Typed text that is not ASCII (ASCII keys come as keys, with their BIOS
  // codes), one character: a euro sign, say, or a CJK character.
  kText,
  // Typed bytes that are no character (not UTF-8 on a UTF-8 terminal) or a
  // control character that no key sends: refused, never typed.
  kInvalidText,
};

struct KeyEvent {
  KeyEvent() = default;
  // A key.
  KeyEvent(KeyCode code, bool numLock) : Code(code), NumLock(numLock) {}
  static KeyEvent Pasted(PastedText text) {
    KeyEvent event;
    event.Kind = KeyEventKind::kPaste;
    event.Paste = std::move(text);
    return event;
  }
  static KeyEvent Resized() {
    KeyEvent event;
    event.Kind = KeyEventKind::kResize;
    return event;
  }
  static KeyEvent Typed(char32_t ch) {
    KeyEvent event;
    event.Kind = KeyEventKind::kText;
    event.Char = ch;
    return event;
  }
  static KeyEvent InvalidText() {
    KeyEvent event;
    event.Kind = KeyEventKind::kInvalidText;
    return event;
  }

  // The event is the key `code`.
  bool Is(KeyCode code) const { return Kind == KeyEventKind::kKey && Code == code; }

  KeyEventKind Kind = KeyEventKind::kKey;
  KeyCode Code = 0;      // a key's code
  char32_t Char = 0;     // typed text's character
  bool NumLock = false;  // the NumLock state when a key was pressed
  PastedText Paste;      // a paste's text
  bool Queued = false;   // queued by the program itself (Keyboard::QueueKey), not typed
  // Set when the event came as Esc followed by another key, the way most
  // terminals send Alt with a key: the event is that key with Alt, and this
  // the key alone. Typed quickly, Esc and then a key look the same; a
  // reader to which the Alt key means nothing takes the two keys instead
  // (Keyboard::SplitEscPrefix).
  std::shared_ptr<const KeyEvent> AfterEsc;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A key if one is ready, without waiting.
  virtual std::optional<KeyEvent> PollKey() = 0;
  // Waits for the next key. May end the run (a signal, input closed).
  virtual KeyEvent WaitKey() = 0;
  // Whether an Esc read from now on would end the run. A source that must
  // wait to tell a lone Esc from the start of a key sequence waits longer
  // for one that ends the run, since a sequence split on a slow link must
  // never end it. Sources without such a wait ignore it.
  virtual void SetEscEndsRun(bool) {}
};

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  explicit Keyboard(KeySource& source) : source_(source) {}

  // Called before every wait for a key (the presenter shows the screen).
  void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

  // True when an event is waiting in the buffer (after moving ready ones in).
  bool KeyPressed();
  // The first event in the buffer, waiting for one if needed; not taken.
  const KeyEvent& PeekKey();
  // The first event in the buffer, waiting for one if needed; taken.
  KeyEvent ReadKey();
  // Queues the key `code` at the end of the buffer; false (dropped) when it
  // is full.
  bool QueueKey(KeyCode code);
  // NumLock as of the latest key taken from the source.
  bool NumLockOn() const { return numLock_; }
  // Passed on to the source (KeySource::SetEscEndsRun): the reader of the
  // keys knows what an Esc would do.
  void SetEscEndsRun(bool ends) { source_.SetEscEndsRun(ends); }
  // When the first event in the buffer came as Esc and then a key
  // (KeyEvent::AfterEsc), it becomes those two keys, in that order: the
  // Esc is first, and once it is taken the key alone stands in its place.
  // The two take the one place the event took, so nothing typed ahead is
  // lost. Waits for an event if the buffer is empty.
  void SplitEscPrefix();

 private:
  void Fill();
  void WaitForKey();
  void Push(KeyEvent event);

  KeySource& source_;
  std::function<void()> beforeWait_;
  std::array<KeyEvent, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool numLock_ = false;
  // The first event was split: it is the Esc, and this follows it.
  std::optional<KeyEvent> afterSplitEsc_;
};

}  // namespace notix
