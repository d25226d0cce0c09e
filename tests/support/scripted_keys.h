#pragma once
// ScriptedKeys: the keyboard double for tests. It hands out a fixed script
// of key events. A test that waits for a key the script does not hold gets
// ScriptExhausted instead of hanging.

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <optional>
#include <vector>

#include "kit/keyboard.h"

namespace notix {

// Thrown by ScriptedKeys::WaitKey when every scripted key has been handed
// out. Deliberately not a RunEnding: no program path may swallow it.
class ScriptExhausted : public std::exception {
 public:
  const char* what() const noexcept override { return "the key script is exhausted"; }
};

class ScriptedKeys : public KeySource {
 public:
  enum class Pace {
    kTypedAhead,  // every key is ready at once: PollKey hands them out
    kOneByOne,    // a slow typist: nothing is ever ready, only WaitKey delivers
  };

  explicit ScriptedKeys(std::vector<KeyEvent> script, Pace pace = Pace::kTypedAhead);
  // Keys typed with NumLock off.
  ScriptedKeys(std::initializer_list<KeyCode> codes, Pace pace = Pace::kTypedAhead);

  std::optional<KeyEvent> PollKey() override;
  KeyEvent WaitKey() override;

  // How many scripted keys have been handed out so far.
  std::size_t Consumed() const { return next_; }
  std::size_t Remaining() const { return script_.size() - next_; }
  // How many times WaitKey was called (including a call that threw).
  std::size_t Waits() const { return waits_; }

 private:
  std::vector<KeyEvent> script_;
  Pace pace_;
  std::size_t next_ = 0;
  std::size_t waits_ = 0;
};

}  // namespace notix
