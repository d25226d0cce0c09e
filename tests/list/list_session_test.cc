// The list screen and in-place editing, run on the in-memory screen with a
// scripted keyboard.

#include "list/list_session.h"

#include <gtest/gtest.h>

#include "catalogue/text.h"
#include "driver/end_run.h"
#include "kit/scripted_keys.h"

namespace notix {
namespace {

KeyCode Char(char c) { return static_cast<KeyCode>(static_cast<unsigned char>(c)); }

std::vector<KeyEvent> Keys(std::initializer_list<KeyCode> codes) {
  std::vector<KeyEvent> events;
  for (KeyCode code : codes) events.push_back({code, false});
  return events;
}

std::vector<KeyEvent> Typed(std::string_view text) {
  std::vector<KeyEvent> events;
  for (char c : text) events.push_back({Char(c), false});
  return events;
}

std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A list of `count` files, file01 .. fileNN, each with the description
// "desc NN" unless given.
class ListRun {
 public:
  explicit ListRun(int count, std::vector<std::string> descs = {}, int rows = 25,
                   uint8_t startAttr = 0x07)
      : screen(rows, startAttr) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "file%02d", i);
      std::string desc =
          i <= static_cast<int>(descs.size()) ? descs[i - 1] : "desc " + std::to_string(i);
      entries.Add(PadRight(name, 12) + "      123  12/31/93 02:05p " + desc, false);
    }
    screen.AllowDrawing(true);
  }

  ListOutcome Run(std::vector<KeyEvent> script,
                  ScriptedKeys::Pace pace = ScriptedKeys::Pace::kOneByOne) {
    keys = std::make_unique<ScriptedKeys>(std::move(script), pace);
    keyboard = std::make_unique<Keyboard>(*keys);
    session = std::make_unique<ListSession>(screen, *keyboard, entries, screen.TextAttr());
    session->SetUpListColors();
    session->SetUpEditor();
    ListOutcome outcome = session->ShowListScreen("c:\\work\\*.*");
    EXPECT_EQ(keys->Remaining(), 0u) << "keys left over";
    return outcome;
  }

  std::string Desc(int row) const { return SubText(entries[row].Line, kDescColumn, 80); }
  bool Changed(int row) const { return entries[row].Changed; }

  Screen screen;
  EntryTable entries;
  std::unique_ptr<ScriptedKeys> keys;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<ListSession> session;
};

TEST(ListScreenTest, HeaderRowsAndColours) {
  ListRun run(5, {}, 25, 0x1F);
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyEsc})), ListOutcome::Quit);
  const Screen& s = run.screen;
  std::string help =
      " \x18,\x19,PgUp,PgDn,Ctrl-PgUp,Ctrl-PgDn to select     Esc quits    F10 saves";
  ASSERT_EQ(help.size(), 71u);
  EXPECT_EQ(s.RowText(1), PadRight(help, 80));
  EXPECT_EQ(s.At(1, 1).attr, 0xF1);
  EXPECT_EQ(s.At(1, 80).attr, 0xF1);
  EXPECT_EQ(s.RowText(2), PadRight("c:\\work\\*.*", 80));
  EXPECT_EQ(s.At(2, 1).attr, 0x1F);
  EXPECT_EQ(s.At(2, 80).attr, 0x1F);
  EXPECT_FALSE(s.Blinking());
  // The window holds rows 3 to 7: the current row highlighted, the others
  // in the start colour, nothing below.
  EXPECT_EQ(s.RowText(3).substr(0, 6), "file01");
  EXPECT_EQ(s.At(3, 1).attr, 0xF1);
  EXPECT_EQ(s.RowText(7).substr(0, 6), "file05");
  EXPECT_EQ(s.At(7, 1).attr, 0x1F);
  EXPECT_EQ(s.RowText(8), std::string(80, ' '));
}

TEST(ListScreenTest, StartsWithTheFirstDescriptionOpenAndTheCursorOnColumn40) {
  ListRun run(3);
  // With keys arriving one by one, the first wait happens with the editor open.
  EXPECT_THROW(run.Run({}, ScriptedKeys::Pace::kOneByOne), ScriptExhausted);
  EXPECT_EQ(run.screen.CursorRow(), 3);
  EXPECT_EQ(run.screen.CursorColumn(), 40);
  EXPECT_EQ(run.screen.CursorShapeNow(), CursorShape::kInsert);
}

TEST(ListScreenTest, TheQueuedHomeGoesBehindKeysTypedAhead) {
  // Down and Esc were typed before the list came up: they act on the list
  // before the queued Home could open the editor.
  ListRun ahead(3);
  EXPECT_EQ(ahead.Run(Keys({kKeyDown, kKeyEsc}), ScriptedKeys::Pace::kTypedAhead),
            ListOutcome::Quit);
  EXPECT_EQ(ahead.session->CurrentItem(), 2);
  EXPECT_FALSE(ahead.Changed(1));

  // Fifteen keys typed ahead fill the buffer: Home is dropped, so the y
  // (the fifteenth) opens the editor and the z follows it. A Home queued
  // behind the y would have put the z first.
  std::vector<KeyEvent> full =
      Keys({kKeyDown, kKeyUp, kKeyDown, kKeyUp, kKeyDown, kKeyUp, kKeyDown, kKeyUp, kKeyDown,
            kKeyUp, kKeyDown, kKeyUp, kKeyDown, kKeyUp}) +
      Typed("yz") + Keys({kKeyEnter, kKeyEsc});
  ListRun dropped(3, {"abc"});
  EXPECT_EQ(dropped.Run(full, ScriptedKeys::Pace::kTypedAhead), ListOutcome::Quit);
  EXPECT_EQ(dropped.Desc(1), "yzabc");
  EXPECT_EQ(dropped.session->CurrentItem(), 2);
}

TEST(ListScreenTest, EscClosesTheEditorThenQuitsWithoutChanges) {
  ListRun run(3);
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyEsc})), ListOutcome::Quit);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(run.Changed(i));
}

TEST(RowEditingTest, TypingOnAClosedRowInsertsAtTheStart) {
  ListRun run(3, {"abc"});
  EXPECT_EQ(run.Run(Keys({kKeyEsc}) + Typed("x") + Keys({kKeyEnter, kKeyEsc})), ListOutcome::Quit);
  EXPECT_EQ(run.Desc(1), "xabc");
  EXPECT_TRUE(run.Changed(1));
  EXPECT_EQ(run.session->CurrentItem(), 2);
}

TEST(RowEditingTest, RightOpensWithoutMovingAndDownMarksTheRowChanged) {
  ListRun run(3, {"abc"});
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyRight}) + Typed("x") + Keys({kKeyDown, kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.Desc(1), "xabc");
  ListRun untouched(3, {"abc"});
  untouched.Run(Keys({kKeyEsc, kKeyRight, kKeyDown, kKeyEsc}));
  EXPECT_EQ(untouched.Desc(1), "abc");
  EXPECT_TRUE(untouched.Changed(1));
  EXPECT_FALSE(untouched.Changed(2));
}

TEST(RowEditingTest, EnterTrimsBlanksAndMovesDown) {
  ListRun run(3, {" hello  "});
  run.Run(Keys({kKeyEnter, kKeyEsc}));
  EXPECT_EQ(run.Desc(1), "hello");
  EXPECT_EQ(run.session->CurrentItem(), 2);
}

TEST(RowEditingTest, CopyOnOneRowPasteOnTheNext) {
  ListRun run(5);
  EXPECT_EQ(run.Run(Keys(
                {kKeyEsc, kKeyDown, kKeyDown, kKeyCtrlC, kKeyDown, kKeyCtrlP, kKeyEsc, kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.session->ClipText(), "desc 3");
  EXPECT_EQ(run.Desc(4), "desc 3");
  EXPECT_TRUE(run.Changed(3));
  EXPECT_TRUE(run.Changed(4));
  EXPECT_EQ(run.session->CurrentItem(), 4);
}

TEST(RowEditingTest, TranslatedKeysCopyPasteDeleteAndSave) {
  // Ctrl-Ins copies, Shift-Ins (keypad 0 with NumLock off) pastes, Shift-Del
  // deletes to the end of the field, Alt-F4 saves.
  ListRun run(4, {"first", "second", "third words"});
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyCtrlIns, kKeyDown, kKeyShiftIns, kKeyEsc, kKeyDown,
                          kKeyCtrlRight, kKeyShiftDel, kKeyDown, kKeyAltF4})),
            ListOutcome::Save);
  EXPECT_EQ(run.Desc(2), "first");
  EXPECT_EQ(run.Desc(3), "third");
  EXPECT_TRUE(run.Changed(4));  // Alt-F4 passes through the editor
}

TEST(RowEditingTest, PasteWithAnEmptyClipboardEmptiesTheRow) {
  ListRun run(2);
  run.Run(Keys({kKeyCtrlP, kKeyEsc, kKeyEsc}));
  EXPECT_EQ(run.Desc(1), "");
  EXPECT_TRUE(run.Changed(1));
}

TEST(RowEditingTest, FortyCharacterLimitInInsertAndOverwriteMode) {
  std::string forty(40, 'a');
  ListRun insert(2, {forty});
  insert.Run(Keys({kKeyEnd}) + Typed("b") + Keys({kKeyEnter, kKeyEsc}));
  EXPECT_EQ(insert.Desc(1), forty);

  ListRun overwrite(2, {forty});
  overwrite.Run(Keys({kKeyIns, kKeyEnd, kKeyLeft}) + Typed("bc") + Keys({kKeyEnter, kKeyEsc}));
  EXPECT_EQ(overwrite.Desc(1), std::string(39, 'a') + "b");
  EXPECT_FALSE(overwrite.session->InsertMode());
}

TEST(RowEditingTest, F10SavesWithOrWithoutTheEditorOpen) {
  ListRun editing(3);
  EXPECT_EQ(editing.Run(Typed("new ") + Keys({kKeyF10})), ListOutcome::Save);
  EXPECT_EQ(editing.Desc(1), "new desc 1");
  EXPECT_TRUE(editing.Changed(1));

  ListRun closed(3);
  EXPECT_EQ(closed.Run(Keys({kKeyEsc, kKeyF10})), ListOutcome::Save);
  EXPECT_FALSE(closed.Changed(1));
}

TEST(RowEditingTest, MovesWhileEditingKeepTheEdit) {
  ListRun last(100);
  last.Run(Keys({kKeyEsc, kKeyDown}) + Typed("x") + Keys({kKeyCtrlPgDn, kKeyEsc}));
  EXPECT_EQ(last.Desc(2), "xdesc 2");
  EXPECT_EQ(last.session->CurrentItem(), 100);
  EXPECT_EQ(last.session->FirstItem(), 78);

  ListRun top(100);
  top.Run(Typed("y") + Keys({kKeyUp, kKeyEsc}));
  EXPECT_EQ(top.Desc(1), "ydesc 1");
  EXPECT_TRUE(top.Changed(1));
  EXPECT_EQ(top.session->CurrentItem(), 1);
}

TEST(KeyTranslationTest, KeypadKeysActAlikeWhateverTheNumLockState) {
  const struct {
    KeyCode key;
    KeyCode off, on;
  } cases[] = {
      {kKeyCtrlIns, kKeyCtrlC, kKeyCtrlC},
      {kKeyPad0, kKeyCtrlP, kKeyIns},
      {kKeyIns, kKeyIns, kKeyCtrlP},
      {kKeyPadPoint, kKeyCtrlEnd, kKeyDel},
      {kKeyDel, kKeyDel, kKeyCtrlEnd},
      {kKeyAltF4, kKeyF10, kKeyF10},
      {0x0B30, 0x0B30, 0x0B30},
      {0x342E, 0x342E, 0x342E},  // main keyboard 0 and .
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateEditKey(c.key, false), c.off) << std::hex << c.key;
    EXPECT_EQ(TranslateEditKey(c.key, true), c.on) << std::hex << c.key;
  }
}

TEST(KeyTranslationTest, NumLockOnMakesKeypadZeroSwitchInsertMode) {
  ListRun run(2, {"abc"});
  run.Run(std::vector<KeyEvent>{
      {kKeyPad0, true}, {Char('z'), true}, {kKeyEnter, true}, {kKeyEsc, true}});
  EXPECT_EQ(run.Desc(1), "zbc");  // overwrite mode, and no 0 typed
}

}  // namespace
}  // namespace notix
