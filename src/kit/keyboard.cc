/*
 * Keeps a ring of up to 15 events filled from the key source. Fill moves in ready events without
 * waiting, and WaitForKey blocks, after running the before-wait hook, only when the ring is still
 * empty. SplitEscPrefix turns the head event into Esc and holds its key in afterSplitEsc_, which
 * ReadKey puts back in the same slot.
 */
#include "kit/keyboard.h"

namespace notix {

void Keyboard::Push(KeyEvent event) {
  // A paste and a resize say nothing of the lock keys.
  if (event.Kind != KeyEventKind::kPaste && event.Kind != KeyEventKind::kResize) {
    numLock_ = event.NumLock;
  }
  // Callers make sure count_ is below kCapacity before pushing.
  ring_[(head_ + count_) % kCapacity] = std::move(event);
  ++count_;
}

void Keyboard::Fill() {
  while (count_ < kCapacity) {
    std::optional<KeyEvent> event = source_.PollKey();
    if (!event) return;
    Push(std::move(*event));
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

const KeyEvent& Keyboard::PeekKey() {
  WaitForKey();
  return ring_[head_];
}

KeyEvent Keyboard::ReadKey() {
  WaitForKey();
  KeyEvent event = std::move(ring_[head_]);
  if (afterSplitEsc_) {
    // The slot and count_ stay as they are, so the split pair takes one place.
    ring_[head_] = std::move(*afterSplitEsc_);
    afterSplitEsc_.reset();
    return event;
  }
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return event;
}

void Keyboard::SplitEscPrefix() {
  WaitForKey();
  KeyEvent& first = ring_[head_];
  if (afterSplitEsc_ || !first.AfterEsc) return;
  afterSplitEsc_ = *first.AfterEsc;
  afterSplitEsc_->NumLock = first.NumLock;  // one press of the lock keys' state
  first = KeyEvent(kKeyEsc, first.NumLock);
}

bool Keyboard::QueueKey(KeyCode code) {
  Fill();
  if (count_ >= kCapacity) return false;
  KeyEvent event(code, numLock_);
  event.Queued = true;
  Push(std::move(event));
  return true;
}

}  // namespace notix
