#pragma once
// A key-to-command table as the kit's pick list and line editor use it:
// single keys and two-key commands that begin with a prefix key (Ctrl-Q),
// each bound to a command number. 0 is never a command: it stands for "the
// table binds nothing to these keys".
//
// How a key matches a binding: a bound key with a character (Ctrl-S,
// Backspace, Enter) matches any key giving that character, whatever its
// scan code, so Ctrl-H works as Backspace and the keypad Enter as Enter; a
// bound key without a character (Up, F1, Ctrl-Break) matches only its own
// code. The second key of a two-key command may be typed as the control
// key or as the letter, in either case: Ctrl-Q Ctrl-S, Ctrl-Q S, Ctrl-Q s.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "kit/key_codes.h"
#include "kit/keyboard.h"

namespace notix {

struct KeyBinding {
  KeyCode Key = 0;
  // For a two-key command, the second key as its control character
  // (0x13 for S); empty for a single key.
  std::optional<uint8_t> Then;
  int Command = 0;
};

// `key` alone bound to `command`, a value of the table owner's command enum.
template <typename Command>
KeyBinding BindKey(KeyCode key, Command command) {
  return KeyBinding{key, std::nullopt, static_cast<int>(command)};
}

// `prefix`, then the key of control character `then`, bound to `command`.
template <typename Command>
KeyBinding BindTwoKeys(KeyCode prefix, uint8_t then, Command command) {
  return KeyBinding{prefix, then, static_cast<int>(command)};
}

// What an event, or a prefix key and the event after it, came to. Only
// keys are bound: any other event comes to no command.
struct KeyLookup {
  int Command = 0;      // 0 when nothing is bound
  KeyEvent First;       // the first event read
  bool TwoKey = false;  // a second event was read after a prefix key
  KeyEvent Second;      // that second event
};

class KeyTable {
 public:
  KeyTable(std::initializer_list<KeyBinding> bindings, std::size_t capacity);

  // Reads events through `readKey` until they make a command or clearly do
  // not: one event, or a prefix key and the event after it.
  // `beforeEachKey` (may be empty) runs before every read.
  KeyLookup Read(const std::function<KeyEvent()>& readKey,
                 const std::function<void()>& beforeEachKey = {}) const;

  // Binds `key` to `command`: re-binds it when the table already binds the
  // key alone, else appends a binding. False when there is no room.
  bool Bind(int command, KeyCode key);
  // The table binds `event`, alone or as the first of two keys.
  bool Binds(const KeyEvent& event) const { return FindSingle(event) || StartsTwoKey(event); }

 private:
  const KeyBinding* FindSingle(const KeyEvent& event) const;
  bool StartsTwoKey(const KeyEvent& event) const;

  std::vector<KeyBinding> bindings_;
  std::size_t capacity_;
};

}  // namespace notix
