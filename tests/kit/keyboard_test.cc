#include "kit/keyboard.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace notix
