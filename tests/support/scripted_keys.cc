/*
 * Hands out a fixed key script in order, with PollKey and WaitKey advancing the same cursor;
 * WaitKey throws ScriptExhausted once every key is gone.
 */
#include "support/scripted_keys.h"

namespace notix {

namespace {

std::vector<KeyEvent> WithNumLockOff(std::initializer_list<KeyCode> codes) {
  std::vector<KeyEvent> events;
  for (KeyCode code : codes) events.push_back(KeyEvent{code, false});
  return events;
}

}  // namespace

ScriptedKeys::ScriptedKeys(std::vector<KeyEvent> script, Pace pace)
    : script_(std::move(script)), pace_(pace) {}

ScriptedKeys::ScriptedKeys(std::initializer_list<KeyCode> codes, Pace pace)
    : ScriptedKeys(WithNumLockOff(codes), pace) {}

std::optional<KeyEvent> ScriptedKeys::PollKey() {
  // Under kOneByOne nothing is ever ready, so only WaitKey moves the cursor forward.
  if (pace_ == Pace::kOneByOne || next_ >= script_.size()) return std::nullopt;
  return script_[next_++];
}

KeyEvent ScriptedKeys::WaitKey() {
  ++waits_;
  if (next_ >= script_.size()) throw ScriptExhausted();
  return script_[next_++];
}

}  // namespace notix
