#include "kit/key_table.h"

#include <cassert>

namespace notix {

namespace {

bool SameKey(KeyCode bound, KeyCode typed) {
  if (CharCode(bound) != 0) return CharCode(typed) == CharCode(bound);
  return typed == bound;
}

// The control character a second key stands for: Ctrl-S, S and s all give
// 0x13. Other keys give 0, which no binding uses.
uint8_t AsControlChar(KeyCode key) {
  uint8_t ch = CharCode(key);
  if (ch >= 0x01 && ch <= 0x1F) return ch;
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return ch & 0x1F;
  return 0;
}

}  // namespace

KeyTable::KeyTable(std::initializer_list<KeyBinding> bindings, std::size_t capacity)
    : bindings_(bindings), capacity_(capacity) {
  assert(bindings_.size() <= capacity_);
}

const KeyBinding* KeyTable::FindSingle(KeyCode key) const {
  for (const KeyBinding& binding : bindings_) {
    if (!binding.then && SameKey(binding.key, key)) return &binding;
  }
  return nullptr;
}

bool KeyTable::StartsTwoKey(KeyCode key) const {
  for (const KeyBinding& binding : bindings_) {
    if (binding.then && SameKey(binding.key, key)) return true;
  }
  return false;
}

KeyLookup KeyTable::Read(const std::function<KeyCode()>& readKey,
                         const std::function<void()>& beforeEachKey) const {
  if (beforeEachKey) beforeEachKey();
  KeyLookup lookup;
  lookup.key = readKey();
  if (const KeyBinding* single = FindSingle(lookup.key)) {
    lookup.command = single->command;
    return lookup;
  }
  if (!StartsTwoKey(lookup.key)) return lookup;

  if (beforeEachKey) beforeEachKey();
  lookup.second = readKey();
  uint8_t second = AsControlChar(lookup.second);
  lookup.twoKey = true;
  for (const KeyBinding& binding : bindings_) {
    if (binding.then && SameKey(binding.key, lookup.key) && *binding.then == second) {
      lookup.command = binding.command;
      break;
    }
  }
  return lookup;
}

bool KeyTable::Bind(int command, KeyCode key) {
  for (KeyBinding& binding : bindings_) {
    if (!binding.then && SameKey(binding.key, key)) {
      binding.command = command;
      return true;
    }
  }
  if (bindings_.size() >= capacity_) return false;
  bindings_.push_back(KeyBinding{key, std::nullopt, command});
  return true;
}

}  // namespace notix
