#include "kit/keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/scripted_keys.h"

namespace notix {
namespace {

// Twenty distinct characters typed ahead: 'a' .. 't'.
std::vector<KeyEvent> TwentyKeys() {
  std::vector<KeyEvent> keys;
  for (int i = 0; i < 20; ++i) keys.push_back(KeyEvent{static_cast<KeyCode>(0x1E61 + i), false});
  return keys;
}

TEST(KeyboardTest, MovesKeysInOnlyAsRoomAllows) {
  ScriptedKeys source(TwentyKeys());
  Keyboard keyboard(source);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(source.Consumed(), Keyboard::kCapacity);  // five stay with the source

  EXPECT_EQ(keyboard.ReadKey().Code, 0x1E61);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(source.Consumed(), 16u);  // the freed place takes one more

  // Nothing is lost: every key comes out in order.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(keyboard.ReadKey().Code, 0x1E61 + i) << "key " << i;
  EXPECT_EQ(source.Waits(), 0u);
  EXPECT_THROW(keyboard.ReadKey(), ScriptExhausted);
}

TEST(KeyboardTest, QueuedKeyIsDroppedWhenTheBufferIsFull) {
  ScriptedKeys source(TwentyKeys());
  Keyboard keyboard(source);
  EXPECT_FALSE(keyboard.QueueKey(kKeyHome));
  for (int i = 0; i < 20; ++i) EXPECT_NE(keyboard.ReadKey().Code, kKeyHome) << "key " << i;
}

TEST(KeyboardTest, QueuedKeyGoesBehindKeysTypedAhead) {
  ScriptedKeys source({kKeyDown, kKeyUp});
  Keyboard keyboard(source);
  EXPECT_TRUE(keyboard.QueueKey(kKeyHome));
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyDown);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyUp);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyHome);
}

TEST(KeyboardTest, QueuedKeyComesBeforeKeysNotYetTyped) {
  ScriptedKeys source({kKeyDown}, ScriptedKeys::Pace::kOneByOne);
  Keyboard keyboard(source);
  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_TRUE(keyboard.QueueKey(kKeyHome));
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyHome);
  EXPECT_EQ(source.Consumed(), 0u);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyDown);
}

TEST(KeyboardTest, PeekLeavesTheKeyReadTakesIt) {
  ScriptedKeys source({kKeyEsc, kKeyEnter}, ScriptedKeys::Pace::kOneByOne);
  Keyboard keyboard(source);
  int waitsAnnounced = 0;
  keyboard.SetBeforeWait([&] { ++waitsAnnounced; });

  EXPECT_EQ(keyboard.PeekKey().Code, kKeyEsc);
  EXPECT_EQ(keyboard.PeekKey().Code, kKeyEsc);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyEsc);
  EXPECT_EQ(waitsAnnounced, 1);  // the key waiting in the buffer needed no wait

  EXPECT_FALSE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyEnter);
  EXPECT_EQ(waitsAnnounced, 2);
  EXPECT_EQ(source.Consumed(), 2u);
}

TEST(KeyboardTest, NumLockFollowsTheLatestKeyFromTheSource) {
  ScriptedKeys source({KeyEvent{kKeyIns, true}, KeyEvent{kKeyDel, false}},
                      ScriptedKeys::Pace::kOneByOne);
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyIns);
  EXPECT_TRUE(keyboard.NumLockOn());
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyDel);
  EXPECT_FALSE(keyboard.NumLockOn());
}

TEST(KeyboardTest, APasteTakesOnePlaceAndCarriesItsText) {
  // Thirteen keys typed with NumLock on, then two pastes.
  std::vector<KeyEvent> typed;
  for (int i = 0; i < 13; ++i) typed.push_back(KeyEvent{static_cast<KeyCode>(0x1E61 + i), true});
  typed.push_back(KeyEvent::Pasted(PastedText{"one", false}));
  typed.push_back(KeyEvent::Pasted(PastedText{"two", true}));
  typed.push_back(KeyEvent{kKeyEnter, false});
  ScriptedKeys source(typed);
  Keyboard keyboard(source);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(source.Consumed(), Keyboard::kCapacity);  // a place for each paste
  EXPECT_TRUE(keyboard.NumLockOn()) << "a paste says nothing of NumLock";

  for (int i = 0; i < 13; ++i) keyboard.ReadKey();
  EXPECT_EQ(keyboard.PeekKey().Kind, KeyEventKind::kPaste);
  EXPECT_EQ(keyboard.PeekKey().Paste.Text, "one") << "a peek takes nothing";
  const KeyEvent one = keyboard.ReadKey();
  EXPECT_EQ(one.Kind, KeyEventKind::kPaste);
  EXPECT_EQ(one.Paste.Text, "one");
  EXPECT_FALSE(one.Paste.Lost);
  const KeyEvent two = keyboard.ReadKey();
  EXPECT_EQ(two.Kind, KeyEventKind::kPaste);
  EXPECT_EQ(two.Paste.Text, "two");
  EXPECT_TRUE(two.Paste.Lost);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyEnter);
}

// Alt-Up as a terminal sends it: Esc, then Up.
KeyEvent EscThenUp() {
  KeyEvent altUp(kKeyAltUp, true);
  altUp.AfterEsc = std::make_shared<const KeyEvent>(KeyEvent(kKeyUp, false));
  return altUp;
}

TEST(KeyboardTest, AnEscPrefixedKeySplitsIntoEscThenTheKeyInOnePlace) {
  // A full buffer: the split pair takes the one place the key took, and
  // nothing typed ahead is lost or overtaken.
  std::vector<KeyEvent> typed{EscThenUp()};
  for (int i = 1; i < 20; ++i) typed.push_back(KeyEvent{static_cast<KeyCode>(0x1E61 + i), false});
  ScriptedKeys source(typed);
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.PeekKey().Code, kKeyAltUp) << "whole until the reader splits it";
  keyboard.SplitEscPrefix();
  keyboard.SplitEscPrefix();  // once split, the Esc is no Esc-prefixed key
  EXPECT_EQ(source.Consumed(), Keyboard::kCapacity);
  const KeyEvent esc = keyboard.ReadKey();
  EXPECT_TRUE(esc.Is(kKeyEsc));
  EXPECT_FALSE(esc.AfterEsc);
  EXPECT_EQ(source.Consumed(), Keyboard::kCapacity) << "the key alone keeps the place";
  const KeyEvent up = keyboard.ReadKey();
  EXPECT_TRUE(up.Is(kKeyUp));
  EXPECT_TRUE(up.NumLock) << "as the pair was typed";
  for (int i = 1; i < 20; ++i) EXPECT_EQ(keyboard.ReadKey().Code, 0x1E61 + i) << "key " << i;
}

TEST(KeyboardTest, OnlyAnEscPrefixedKeySplits) {
  ScriptedKeys source({kKeyAltUp, kKeyDown});
  Keyboard keyboard(source);
  keyboard.SplitEscPrefix();  // Alt-Up from a terminal that sends it as one sequence
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyAltUp);
  EXPECT_EQ(keyboard.ReadKey().Code, kKeyDown);
}

// A source that records what the keyboard tells it of the Esc.
class EscListeningKeys : public ScriptedKeys {
 public:
  using ScriptedKeys::ScriptedKeys;
  void SetEscEndsRun(bool ends) override { told.push_back(ends); }
  std::vector<bool> told;
};

TEST(KeyboardTest, WhetherEscEndsTheRunReachesTheSource) {
  EscListeningKeys source({kKeyEsc});
  Keyboard keyboard(source);
  keyboard.SetEscEndsRun(false);
  keyboard.SetEscEndsRun(true);
  EXPECT_EQ(source.told, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace notix
