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

namespace notix {

struct KeyBinding {
  KeyCode key = 0;
  // For a two-key command, the second key as its control character
  // (0x13 for S); empty for a single key.
  std::optional<uint8_t> then;
  int command = 0;
};

// What a key, or a two-key sequence, came to.
struct KeyLookup {
  int command = 0;      // 0 when nothing is bound
  KeyCode key = 0;      // the first key read
  bool twoKey = false;  // a second key was read after a prefix key
  KeyCode second = 0;   // that second key
};

class KeyTable {
 public:
  KeyTable(std::initializer_list<KeyBinding> bindings, std::size_t capacity);

  // Reads keys through `readKey` until they make a command or clearly do
  // not: one key, or a prefix key and the key after it. `beforeEachKey`
  // (may be empty) runs before every read.
  KeyLookup Read(const std::function<KeyCode()>& readKey,
                 const std::function<void()>& beforeEachKey = {}) const;

  // Binds `key` to `command`: re-binds it when the table already binds the
  // key alone, else appends a binding. False when there is no room.
  bool Bind(int command, KeyCode key);

  std::size_t Size() const { return bindings_.size(); }
  std::size_t Capacity() const { return capacity_; }

 private:
  const KeyBinding* FindSingle(KeyCode key) const;
  bool StartsTwoKey(KeyCode key) const;

  std::vector<KeyBinding> bindings_;
  std::size_t capacity_;
};

}  // namespace notix
