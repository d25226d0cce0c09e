#include "kit/keyboard.h"

namespace notix {

void Keyboard::Push(const KeyEvent& event) {
  ring_[(head_ + count_) % kCapacity] = event.code;
  ++count_;
  // A paste and a resize say nothing of the lock keys.
  if (event.code == kKeyPaste) {
    pastes_.push_back(event.paste);
  } else if (event.code != kKeyResize) {
    numLock_ = event.numLock;
  }
}

void Keyboard::Fill() {
  while (count_ < kCapacity) {
    std::optional<KeyEvent> event = source_.PollKey();
    if (!event) return;
    Push(*event);
  }
}

void Keyboard::WaitForKey() {
  Fill();
  if (count_ > 0) return;
  if (beforeWait_) beforeWait_();
  Push(source_.WaitKey());
}

bool Keyboard::KeyPressed() {
  Fill();
  return count_ > 0;
}

KeyCode Keyboard::PeekKey() {
  WaitForKey();
  return ring_[head_];
}

KeyCode Keyboard::ReadKey() {
  WaitForKey();
  KeyCode code = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  if (code == kKeyPaste && !pastes_.empty()) {
    takenPaste_ = std::move(pastes_.front());
    pastes_.pop_front();
  }
  return code;
}

bool Keyboard::QueueKey(KeyCode code) {
  Fill();
  if (count_ >= kCapacity) return false;
  ring_[(head_ + count_) % kCapacity] = code;
  ++count_;
  return true;
}

}  // namespace notix
