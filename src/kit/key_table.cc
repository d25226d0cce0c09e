/*
 * Looks up key events in a list of bindings, each a single key or a prefix key with a second
 * control character. Read takes one event, and takes a second only when no single binding matches
 * the first but some two-key binding starts with it. Bind changes or appends single bindings up to
 * the capacity.
 */
#include "kit/key_table.h"

#include <cassert>

namespace notix {

namespace {

bool SameKey(KeyCode bound, const KeyEvent& typed) {
  if (typed.Kind != KeyEventKind::kKey) return false;
  // Only the character codes are compared, so Ctrl-H (0x2308) matches a bound Backspace (0x0E08).
  if (CharCode(bound) != 0) return CharCode(typed.Code) == CharCode(bound);
  return typed.Code == bound;
}

// The control character a second key stands for: Ctrl-S, S and s all give
// 0x13. Other keys and events give 0, which no binding uses.
uint8_t AsControlChar(const KeyEvent& event) {
  if (event.Kind != KeyEventKind::kKey) return 0;
  uint8_t ch = CharCode(event.Code);
  if (ch >= 0x01 && ch <= 0x1F) return ch;
  // Letters fold to their control character: S (0x53) and s (0x73) both give 0x13.
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return ch & 0x1F;
  return 0;
}

}  // namespace

KeyTable::KeyTable(std::initializer_list<KeyBinding> bindings, std::size_t capacity)
    : bindings_(bindings), capacity_(capacity) {
  assert(bindings_.size() <= capacity_);
}

const KeyBinding* KeyTable::FindSingle(const KeyEvent& event) const {
  for (const KeyBinding& binding : bindings_) {
    if (!binding.Then && SameKey(binding.Key, event)) return &binding;
  }
  return nullptr;
}

bool KeyTable::StartsTwoKey(const KeyEvent& event) const {
  for (const KeyBinding& binding : bindings_) {
    if (binding.Then && SameKey(binding.Key, event)) return true;
  }
  return false;
}

KeyLookup KeyTable::Read(const std::function<KeyEvent()>& readKey,
                         const std::function<void()>& beforeEachKey) const {
  if (beforeEachKey) beforeEachKey();
  KeyLookup lookup;
  lookup.First = readKey();
  // A single binding wins: a key bound both alone and as a prefix never waits for a second key.
  if (const KeyBinding* single = FindSingle(lookup.First)) {
    lookup.Command = single->Command;
    return lookup;
  }
  if (!StartsTwoKey(lookup.First)) return lookup;

  if (beforeEachKey) beforeEachKey();
  lookup.Second = readKey();
  const uint8_t second = AsControlChar(lookup.Second);
  lookup.TwoKey = true;
  for (const KeyBinding& binding : bindings_) {
    if (binding.Then && SameKey(binding.Key, lookup.First) && *binding.Then == second) {
      lookup.Command = binding.Command;
      break;
    }
  }
  return lookup;
}

bool KeyTable::Bind(int command, KeyCode key) {
  const KeyEvent event(key, false);
  for (KeyBinding& binding : bindings_) {
    // Matching goes through SameKey, so binding Ctrl-H while Backspace is bound alone re-binds
    // Backspace's entry.
    if (!binding.Then && SameKey(binding.Key, event)) {
      binding.Command = command;
      return true;
    }
  }
  // With no room the table stays unchanged.
  if (bindings_.size() >= capacity_) return false;
  bindings_.push_back(KeyBinding{.Key = key, .Then = std::nullopt, .Command = command});
  return true;
}

}  // namespace notix
