// The list screen and in-place editing, run on the in-memory screen with a
// scripted keyboard.

#include "list/list_session.h"

#include <gtest/gtest.h>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"
#include "ending/run_ending.h"
#include "list/list_search.h"
#include "support/scripted_keys.h"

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

const std::vector<KeyEvent> kResize = {KeyEvent::Resized()};

// A terminal's size: its rows, and its columns (80 unless given).
struct TerminalSize {
  TerminalSize(int rows, int columns = 80) : Rows(rows), Columns(columns) {}
  int Rows;
  int Columns;
};

// The terminal's part in a resize, as the program joins them: the screen
// takes its new size just before the keys report a resize. A size below 12
// rows stands for a terminal too small for the list: the screen keeps its
// size and cannot be seen.
class ResizingKeys : public KeySource {
 public:
  ResizingKeys(KeySource& keys, Screen& screen, std::vector<TerminalSize> sizes)
      : keys_(keys), screen_(screen), sizes_(std::move(sizes)) {}
  std::optional<KeyEvent> PollKey() override { return Resized(keys_.PollKey()); }
  KeyEvent WaitKey() override { return *Resized(keys_.WaitKey()); }

 private:
  std::optional<KeyEvent> Resized(std::optional<KeyEvent> event) {
    if (event && event->Kind == KeyEventKind::kResize) {
      const TerminalSize& size = sizes_.at(next_++);
      screen_.Resize(size.Rows >= 12 ? size.Rows : screen_.Rows(), size.Columns);
      screen_.SetVisible(size.Rows >= 12 && size.Columns >= 80);
    }
    return event;
  }
  KeySource& keys_;
  Screen& screen_;
  std::vector<TerminalSize> sizes_;
  std::size_t next_ = 0;
};

KeyEvent Pasted(std::string text) { return KeyEvent::Pasted(PastedText{std::move(text), false}); }

// A key that came as Esc and then `alone`, the way a terminal sends it with
// Alt (and the way Esc and then a key typed quickly arrive).
std::vector<KeyEvent> EscThen(KeyCode alt, KeyEvent alone) {
  KeyEvent event = alone.Kind == KeyEventKind::kKey ? KeyEvent(alt, false) : alone;
  event.AfterEsc = std::make_shared<const KeyEvent>(std::move(alone));
  return {event};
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
      entries.Add(PadRight(name, 12) + "      123  12/31/93 02:05p " + desc, RowKind::kFile);
    }
    screen.AllowDrawing(true);
  }

  ListOutcome Run(std::vector<KeyEvent> script,
                  ScriptedKeys::Pace pace = ScriptedKeys::Pace::kOneByOne) {
    keys = std::make_unique<ScriptedKeys>(std::move(script), pace);
    resizing = std::make_unique<ResizingKeys>(*keys, screen, sizes);
    keyboard = std::make_unique<Keyboard>(*resizing);
    session = std::make_unique<ListSession>(screen, *keyboard, entries, screen.TextAttr());
    session->SetUpListColors();
    session->SetUpEditor();
    if (mayHold) session->SetDescriptionCharFilter(mayHold);
    session->SetHiddenCount(hiddenCount);
    ListOutcome outcome = session->ShowListScreen(fullSpec);
    EXPECT_EQ(keys->Remaining(), 0u) << "keys left over";
    return outcome;
  }

  std::string Desc(int row) const { return std::string(DescriptionOf(entries[row])); }
  bool Changed(int row) const { return entries[row].Changed; }

  Screen screen;
  EntryTable entries;
  std::vector<TerminalSize> sizes;  // the screen's size at each resize
  std::function<bool(char32_t)> mayHold;
  std::string fullSpec = "c:\\work\\*.*";
  std::size_t hiddenCount = 0;
  std::unique_ptr<ScriptedKeys> keys;
  std::unique_ptr<ResizingKeys> resizing;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<ListSession> session;
};

TEST(ListScreenTest, HeaderRowsAndColours) {
  ListRun run(5, {}, 25, 0x1F);
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyEsc})), ListOutcome::Quit);
  const Screen& s = run.screen;
  std::string help = " ↑,↓,PgUp,PgDn,Ctrl-PgUp,Ctrl-PgDn to select     Esc quits    F10 saves";
  EXPECT_EQ(s.RowText(1), help + std::string(9, ' '));
  EXPECT_EQ(s.At(1, 1).Attr, 0xF1);
  EXPECT_EQ(s.At(1, 80).Attr, 0xF1);
  EXPECT_EQ(s.RowText(2), PadRight("c:\\work\\*.*", 80));
  EXPECT_EQ(s.At(2, 1).Attr, 0x1F);
  EXPECT_EQ(s.At(2, 80).Attr, 0x1F);
  EXPECT_FALSE(s.Blinking());
  // The window holds rows 3 to 7: the current row highlighted, the others
  // in the start colour, nothing below.
  EXPECT_EQ(s.RowText(3).substr(0, 6), "file01");
  EXPECT_EQ(s.At(3, 1).Attr, 0xF1);
  EXPECT_EQ(s.RowText(7).substr(0, 6), "file05");
  EXPECT_EQ(s.At(7, 1).Attr, 0x1F);
  EXPECT_EQ(s.RowText(8), std::string(80, ' '));
}

TEST(ListScreenTest, RowTwoCountsWhatTheListLeavesOut) {
  const std::string longSpec = "c:\\" + std::string(68, 'd') + "\\*.*";  // 75 columns
  const struct {
    std::size_t Hidden;
    std::string FullSpec;
    std::string Row;
  } cases[] = {
      {0, "c:\\work\\*.*", "c:\\work\\*.*"},
      {3, "c:\\work\\*.*", PadRight("c:\\work\\*.*", 70) + "(3 hidden)"},
      {1234, "c:\\work\\*.*", PadRight("c:\\work\\*.*", 67) + "(1234 hidden)"},
      // The count keeps its place; the path gives up what it needs.
      {12, longSpec, longSpec.substr(0, 68) + " (12 hidden)"},
  };
  for (const auto& c : cases) {
    ListRun run(2);
    run.hiddenCount = c.Hidden;
    run.fullSpec = c.FullSpec;
    run.Run(Keys({kKeyEsc, kKeyEsc}));
    EXPECT_EQ(run.screen.RowText(2), PadRight(c.Row, 80)) << c.Hidden;
  }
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

TEST(RowEditingTest, EnterTrimsAChangedTextAndMovesDown) {
  ListRun run(3, {" hello  "});
  run.Run(Keys({kKeyEnd, Char('!'), kKeyEnter, kKeyEsc}));
  EXPECT_EQ(run.Desc(1), "hello  !");
  EXPECT_EQ(run.session->CurrentItem(), 2);
}

TEST(RowEditingTest, ARowLeftWithoutAChangeKeepsItsTextWhole) {
  // However the editor is left, a text that was not changed stays as it
  // was, leading and trailing blanks included.
  const std::string kBlanks = " hello  ";
  const std::string kForty = std::string(39, 'x') + ' ';
  const struct {
    const char* How;
    std::vector<KeyEvent> Keys;
    ListOutcome Outcome;
  } cases[] = {
      {"F10 at once", Keys({kKeyF10}), ListOutcome::Save},
      {"Alt-F4 at once", Keys({kKeyAltF4}), ListOutcome::Save},
      {"Enter", Keys({kKeyEnter, kKeyUp, kKeyEsc}), ListOutcome::Quit},
      {"Right, Down", Keys({kKeyEsc, kKeyRight, kKeyDown, kKeyEsc}), ListOutcome::Quit},
      {"moves, then Up", Keys({kKeyEnd, kKeyLeft, kKeyDown, kKeyUp, kKeyEsc}), ListOutcome::Quit},
      {"a change undone", Keys({Char('y'), kKeyBackspace, kKeyF10}), ListOutcome::Save},
  };
  for (const auto& c : cases) {
    ListRun run(3, {kForty, kBlanks});
    EXPECT_EQ(run.Run(c.Keys), c.Outcome) << c.How;
    EXPECT_EQ(run.Desc(1), kForty) << c.How;
    EXPECT_EQ(run.Desc(2), kBlanks) << c.How;
  }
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

// A description longer than any field, and that text with its last
// character replaced.
const std::string kLong =
    "Shopping list and ideas for the garden, collected over the summer of 2025, sorted by "
    "priority";
const std::string kEdited = kLong.substr(0, kLong.size() - 1) + ".";

// A description longer than its field shows its start and ► in the field's
// last cell; its editor holds it whole, and so does the clipboard.
TEST(RowEditingTest, ALongDescriptionIsMarkedAndEditedWhole) {
  const std::string k41(41, 'b');
  ListRun run(3, {kLong, k41, ""});
  EXPECT_EQ(run.Run(Keys({kKeyEnd, kKeyBackspace}) + Typed(".") +
                    Keys({kKeyCtrlC, kKeyDown, kKeyDown, kKeyCtrlP, kKeyEsc, kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.Desc(1), kEdited);
  EXPECT_EQ(run.session->ClipText(), kEdited);
  EXPECT_EQ(run.Desc(3), kEdited);
  EXPECT_EQ(run.screen.Bells(), 0u);
  // Rows 3 to 5 of the screen; 41 columns fit the field without a mark.
  EXPECT_EQ(run.screen.RowText(3).substr(39), kLong.substr(0, 40) + "►");
  EXPECT_EQ(run.screen.RowText(4).substr(39), k41);
  EXPECT_EQ(run.screen.RowText(5).substr(39), kLong.substr(0, 40) + "►");
}

// On a wider terminal the field takes the columns the layout gives it, and
// follows a resize while open; the typing limit stays what it was when the
// field opened: 40 columns, or the text's own width.
TEST(RowEditingTest, TheFieldIsAsWideAsTheRowAndTheLimitIsTheText) {
  const std::string k40(40, 'a');
  ListRun run(2, {kLong, k40});
  run.sizes = {TerminalSize(25, 120)};
  EXPECT_EQ(run.Run(kResize + Keys({kKeyEnd, kKeyBackspace}) + Typed(".") +
                    Keys({kKeyDown, kKeyEnd}) + Typed("b") + Keys({kKeyEsc, kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.Desc(1), kEdited);
  EXPECT_EQ(run.Desc(2), k40);
  EXPECT_EQ(run.screen.Bells(), 1u) << "a 40-column row rings at 41 on any terminal";
  // The names need no more than 12 columns: the field is 81 cells wide.
  EXPECT_EQ(run.screen.RowText(3).substr(39), kEdited.substr(0, 80) + "\u25BA");
  EXPECT_EQ(run.screen.RowText(4).substr(39), PadRight(k40, 81));

  ListRun open(1, {kLong});
  open.sizes = {TerminalSize(25, 120), TerminalSize(25, 80)};
  EXPECT_THROW(open.Run(kResize + Keys({kKeyEnd}) + kResize + Typed("!")), ScriptExhausted);
  EXPECT_EQ(open.screen.RowText(3).substr(39), "\u25C4" + kLong.substr(kLong.size() - 39) + " ");
  EXPECT_EQ(open.screen.CursorColumn(), 80);
  EXPECT_EQ(open.screen.Bells(), 1u) << "the limit is the text's width when opened";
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

TEST(ListResizeTest, TheWindowFollowsTheScreenWithTheCurrentItemInView) {
  ListRun run(100);
  run.sizes = {40, 12, 25};
  // PgDn makes item 24 current on the bottom row, item 2 at the top.
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyPgDn}) + kResize + kResize + Keys({kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.session->CurrentItem(), 24);
  // At 12 rows the window of ten rows shows items 15 to 24.
  EXPECT_EQ(run.session->FirstItem(), 15);
  EXPECT_EQ(run.screen.Rows(), 12);
  EXPECT_EQ(run.screen.RowText(3).substr(0, 6), "file15");
  EXPECT_EQ(run.screen.RowText(12).substr(0, 6), "file24");
  EXPECT_EQ(run.screen.At(12, 1).Attr, 0x70);
  EXPECT_EQ(run.screen.RowText(1).substr(0, 8), " ↑,↓") << "the header stays";
  EXPECT_GE(run.screen.RedrawRequests(), 2u);
  for (int i = 1; i <= 100; ++i) EXPECT_FALSE(run.Changed(i)) << i;
}

TEST(ListResizeTest, AShortListTakesNoMoreRowsThanItHas) {
  ListRun run(30);
  run.sizes = {40, 25};
  EXPECT_EQ(
      run.Run(Keys({kKeyEsc, kKeyCtrlPgDn}) + kResize + Keys({kKeyUp}) + kResize + Keys({kKeyEsc})),
      ListOutcome::Quit);
  // At 40 rows all thirty fit (rows 3 to 32) and movement wraps; back at 25,
  // item 29 stays on the bottom row.
  EXPECT_EQ(run.session->CurrentItem(), 29);
  EXPECT_EQ(run.session->FirstItem(), 7);
  EXPECT_EQ(run.screen.RowText(25).substr(0, 6), "file29");
}

TEST(ListResizeTest, ADescriptionBeingTypedSurvivesAndMovesWithItsRow) {
  ListRun run(100, {"a1"});
  run.sizes = {12};
  // Item 24 is open on the bottom row (25) when the screen shrinks to 12:
  // its field moves to row 12 with the edit in it, and typing goes on.
  EXPECT_THROW(run.Run(Keys({kKeyEsc, kKeyPgDn}) + Typed("ab") + kResize + Typed("c")),
               ScriptExhausted);
  EXPECT_EQ(run.screen.RowText(12).substr(0, 6), "file24");
  EXPECT_EQ(run.screen.RowText(12).substr(39, 11), "abcdesc 24 ");
  EXPECT_EQ(run.screen.At(12, 40).Attr, 0x70);
  EXPECT_EQ(run.screen.CursorRow(), 12);
  EXPECT_EQ(run.screen.CursorColumn(), 43);

  ListRun kept(100);
  kept.sizes = {40};
  kept.Run(Keys({kKeyEsc, kKeyPgDn}) + Typed("ab") + kResize + Typed("c") +
           Keys({kKeyEnter, kKeyEsc}));
  EXPECT_EQ(kept.Desc(24), "abcdesc 24");
  EXPECT_TRUE(kept.Changed(24));
  EXPECT_EQ(kept.session->CurrentItem(), 25);
}

TEST(ListResizeTest, TheSizeNoticeHoldsEveryKeyButTheEndKeysAndCtrlL) {
  const std::vector<KeyEvent> small = kResize;  // the terminal made too small
  const std::vector<KeyEvent> large = kResize;  // and large enough again
  std::vector<KeyEvent> unseenTyping = Typed("bc") + Keys({kKeyDown, kKeyCtrlPgDn, kKeyCtrlP});
  unseenTyping.push_back(Pasted("pasted"));
  unseenTyping.push_back(KeyEvent::Typed(U'\u20AC'));
  const struct {
    const char* How;
    std::vector<KeyEvent> Keys;
    std::vector<TerminalSize> Sizes;
    ListOutcome Outcome;
    std::string Desc1;
    int Current;
  } cases[] = {
      {"editor closed: nothing typed, nothing moved",
       Keys({kKeyEsc}) + small + unseenTyping + large + Keys({kKeyF10}),
       {8, 25},
       ListOutcome::Save,
       "desc 1",
       1},
      {"editor open: the edit kept as it was",
       Typed("a") + small + unseenTyping + large + Keys({kKeyEnter, kKeyEsc}),
       {8, 25},
       ListOutcome::Quit,
       "adesc 1",
       2},
      {"Esc closes the editor, then ends the run",
       Typed("a") + small + Keys({kKeyEsc, kKeyEsc}),
       {8},
       ListOutcome::Quit,
       "desc 1",
       1},
      {"F10 saves the edit",
       Typed("a") + small + Keys({kKeyF10}),
       {8},
       ListOutcome::Save,
       "adesc 1",
       1},
      {"Alt-F4 saves with the editor closed",
       Keys({kKeyEsc}) + small + Keys({kKeyAltF4}),
       {8},
       ListOutcome::Save,
       "desc 1",
       1},
      {"Esc and a key: the Esc acts, the key is held",
       Typed("a") + small + EscThen(kKeyAltDown, KeyEvent(kKeyDown, false)) + Keys({kKeyF10}),
       {8},
       ListOutcome::Save,
       "desc 1",
       1},
  };
  for (const auto& c : cases) {
    ListRun run(30);
    run.sizes = c.Sizes;
    EXPECT_EQ(run.Run(c.Keys), c.Outcome) << c.How;
    EXPECT_EQ(run.Desc(1), c.Desc1) << c.How;
    EXPECT_EQ(run.session->CurrentItem(), c.Current) << c.How;
    for (int i = 2; i <= 30; ++i) EXPECT_FALSE(run.Changed(i)) << c.How << ", row " << i;
    EXPECT_EQ(run.screen.Bells(), 0u) << c.How;
  }

  // Ctrl-L redraws as ever.
  ListRun redrawn(3);
  redrawn.sizes = {8, 25};
  redrawn.Run(Keys({kKeyEsc}) + small + Keys({kKeyCtrlL}) + large + Keys({kKeyEsc}));
  ListRun plain(3);
  plain.sizes = {8, 25};
  plain.Run(Keys({kKeyEsc}) + small + large + Keys({kKeyEsc}));
  EXPECT_EQ(redrawn.screen.RedrawRequests(), plain.screen.RedrawRequests() + 1);
}

TEST(ListResizeTest, StartedBehindTheNoticeTheListComesUpAsEver) {
  // Typing under the notice goes nowhere; once the terminal is large
  // enough the first description is open, so Esc closes it.
  ListRun run(3);
  run.sizes = {25};
  run.screen.SetVisible(false);
  EXPECT_EQ(run.Run(Typed("x") + kResize + Keys({kKeyEsc}) + Typed("z") + Keys({kKeyF10})),
            ListOutcome::Save);
  EXPECT_EQ(run.Desc(1), "zdesc 1");
}

// A row of a long name, as the catalogue makes it.
void AddLongRow(EntryTable& entries, const std::string& name, const std::string& desc) {
  ListEntry row;
  row.Name = name;
  row.LongName = true;
  row.Fields = ListingFields{.Size = "      123", .Date = "  12/31/93", .Time = " 02:05p"};
  row.Line = ListingLine(NameColumns(name), row.Fields) + desc;
  entries.Add(std::move(row));
}

const std::string kLongName = "Annual Report 2025 (final).pdf";

TEST(LongNameTest, RowTwoShowsTheWholeNameWhileItsRowIsCurrent) {
  for (const auto& [keys, rowTwo] :
       {std::pair{Keys({kKeyEsc, kKeyDown, kKeyDown, kKeyEsc}), kLongName},
        std::pair{Keys({kKeyEsc, kKeyDown, kKeyDown, kKeyDown, kKeyEsc}),
                  PadRight("c:\\work\\*.*", 70) + "(3 hidden)"}}) {
    // The count of what is left out gives way to the whole name.
    ListRun run(2);
    run.hiddenCount = 3;
    AddLongRow(run.entries, kLongName, "report");
    AddLongRow(run.entries, "ld.so.conf", "loader");  // fits its columns
    EXPECT_EQ(run.Run(keys), ListOutcome::Quit);
    EXPECT_EQ(run.screen.RowText(2), PadRight(rowTwo, 80));
    EXPECT_EQ(Cut(run.screen.RowText(5), 12), "Annual Repo\u25BA");
  }
}

// The list follows the terminal's width: on a wider one the names and the
// descriptions take the extra columns, and a description being typed moves
// with its field.
TEST(LongNameTest, AWiderTerminalWidensTheRowsAndTheFieldMoves) {
  ListRun run(1);
  AddLongRow(run.entries, kLongName, "report");
  run.sizes = {TerminalSize(25, 120), TerminalSize(25, 80)};
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyDown}) + Typed("my ") + kResize + Typed("x") +
                    Keys({kKeyEnter}) + kResize + Keys({kKeyEsc})),
            ListOutcome::Quit);
  EXPECT_EQ(run.Desc(2), "my xreport");
  ListRun wide(1);
  AddLongRow(wide.entries, kLongName, "report");
  wide.sizes = {TerminalSize(25, 120)};
  EXPECT_THROW(wide.Run(Keys({kKeyEsc, kKeyDown}) + Typed("my ") + kResize + Typed("x")),
               ScriptExhausted);
  const Screen& s = wide.screen;
  EXPECT_EQ(s.Columns(), 120);
  EXPECT_EQ(s.RowText(4), PadRight(kLongName + "      123  12/31/93 02:05p my xreport", 120));
  EXPECT_EQ(s.CursorColumn(), 58 + 4);
  EXPECT_EQ(s.RowText(2), PadRight("c:\\work\\*.*", 120)) << "the whole name fits its row";
  EXPECT_EQ(s.At(1, 120).Attr, 0x70) << "the key help bar spans the width";
  EXPECT_EQ(s.RowText(3),
            PadRight("file01", 30) + PadRight("      123  12/31/93 02:05p desc 1", 90));
}

TEST(RowEditingTest, APasteGoesIntoTheCurrentDescriptionAsTypedText) {
  ListRun run(5, {"", "", "", "keep"});
  std::vector<KeyEvent> keys = Keys({kKeyEsc, kKeyDown, kKeyDown});
  keys.push_back(Pasted("alpha beta gamma"));
  keys.emplace_back(kKeyF10, false);
  EXPECT_EQ(run.Run(keys), ListOutcome::Save);
  EXPECT_EQ(run.Desc(3), "alpha beta gamma");
  EXPECT_EQ(run.session->CurrentItem(), 3) << "a paste never moves to another row";
  for (int i : {1, 2, 4, 5}) EXPECT_FALSE(run.Changed(i)) << i;
  EXPECT_EQ(run.Desc(4), "keep");
  EXPECT_EQ(run.screen.Bells(), 0u);
}

TEST(RowEditingTest, CtrlLRedrawsWithoutOpeningTheDescription) {
  ListRun run(3);
  EXPECT_EQ(run.Run(Keys({kKeyEsc, kKeyCtrlL, kKeyDown, kKeyEsc})), ListOutcome::Quit);
  EXPECT_EQ(run.screen.RedrawRequests(), 1u);
  EXPECT_FALSE(run.Changed(1));
  EXPECT_EQ(run.session->CurrentItem(), 2);
}

TEST(KeyReaderTest, EscThenAKeyIsTwoKeysWhereTheAltKeyIsUnbound) {
  const std::vector<KeyEvent> escUp = EscThen(kKeyAltUp, KeyEvent(kKeyUp, false));
  const std::vector<KeyEvent> escDown = EscThen(kKeyAltDown, KeyEvent(kKeyDown, false));
  const std::vector<KeyEvent> escV = EscThen(0x2F00, KeyEvent(Char('v'), false));  // Alt-V
  const std::vector<KeyEvent> escF4 = EscThen(kKeyAltF4, KeyEvent(kKeyF4, false));
  const std::vector<KeyEvent> escEuro = EscThen(0, KeyEvent::Typed(U'\u20AC'));
  const std::vector<KeyEvent> onRowTwo = Keys({kKeyEsc, kKeyDown}) + Typed("q");
  const struct {
    const char* How;
    std::vector<KeyEvent> Keys;
    ListOutcome Outcome;
    std::string Desc1, Desc2;
    int Current;
  } cases[] = {
      {"Esc, Up: the edit undone, then up", onRowTwo + escUp + Typed("z") + Keys({kKeyF10}),
       ListOutcome::Save, "zdesc 1", "desc 2", 1},
      {"Esc, a letter: the edit undone, then the letter", onRowTwo + escV + Keys({kKeyF10}),
       ListOutcome::Save, "desc 1", "vdesc 2", 2},
      {"Esc, a character beyond ASCII", onRowTwo + escEuro + Keys({kKeyF10}), ListOutcome::Save,
       "desc 1", "\u20ACdesc 2", 2},
      {"Esc, Down with the editor open", Typed("x") + escDown + Typed("y") + Keys({kKeyF10}),
       ListOutcome::Save, "desc 1", "ydesc 2", 2},
      {"Esc, Down with the editor closed: the Esc ends the run", Keys({kKeyEsc}) + escDown,
       ListOutcome::Quit, "desc 1", "desc 2", 1},
      {"Alt-F4 whole with the editor open", Typed("x") + escF4, ListOutcome::Save, "xdesc 1",
       "desc 2", 1},
      {"Alt-F4 whole with the editor closed", Keys({kKeyEsc}) + escF4, ListOutcome::Save, "desc 1",
       "desc 2", 1},
  };
  for (const auto& c : cases) {
    ListRun run(3);
    EXPECT_EQ(run.Run(c.Keys), c.Outcome) << c.How;
    EXPECT_EQ(run.Desc(1), c.Desc1) << c.How;
    EXPECT_EQ(run.Desc(2), c.Desc2) << c.How;
    EXPECT_EQ(run.session->CurrentItem(), c.Current) << c.How;
    EXPECT_EQ(run.screen.Bells(), 0u) << c.How;
  }
}

// Records what the list tells the keys of the Esc: whether one read now
// would end the run.
class EscListeningKeys : public KeySource {
 public:
  explicit EscListeningKeys(std::vector<KeyEvent> script)
      : keys_(std::move(script), ScriptedKeys::Pace::kOneByOne) {}
  std::optional<KeyEvent> PollKey() override { return keys_.PollKey(); }
  KeyEvent WaitKey() override {
    const KeyEvent event = keys_.WaitKey();
    escEndedRun.push_back(escEndsRun_);
    return event;
  }
  void SetEscEndsRun(bool ends) override { escEndsRun_ = ends; }
  std::vector<bool> escEndedRun;  // as each key was waited for

 private:
  ScriptedKeys keys_;
  bool escEndsRun_ = true;
};

TEST(KeyReaderTest, OnlyTheListsEscEndsTheRun) {
  // Typing opens the editor; Esc closes it; the next Esc ends the run.
  EscListeningKeys keys(Typed("a") + Keys({kKeyEsc, kKeyEsc}));
  Screen screen(25, 0x07);
  screen.AllowDrawing(true);
  EntryTable rows;
  rows.Add(PadRight("file01", 12) + "      123  12/31/93 02:05p ", RowKind::kFile);
  Keyboard keyboard(keys);
  ListSession session(screen, keyboard, rows, 0x07);
  session.SetUpListColors();
  session.SetUpEditor();
  EXPECT_EQ(session.ShowListScreen("c:\\*.*"), ListOutcome::Quit);
  EXPECT_EQ(keys.escEndedRun, (std::vector<bool>{false, false, true}));
}

TEST(RowEditingTest, CharactersADescriptionCannotHoldRingTheBellAndGoNowhere) {
  // The filter stands for the description file's encoding: here it holds
  // no box-drawing characters.
  ListRun run(3, {"abc"});
  run.mayHold = [](char32_t ch) { return ch < U'\u2500' || ch > U'\u257F'; };
  std::vector<KeyEvent> keys = Keys({kKeyEsc});
  keys.push_back(KeyEvent::InvalidText());
  keys.push_back(KeyEvent::Typed(U'─'));
  keys = keys + Keys({kKeyDown, kKeyUp});
  keys.push_back(Pasted("x─y"));
  keys.push_back(KeyEvent::Typed(U'─'));
  keys.push_back(KeyEvent(kKeyEnter, false));
  keys.push_back(KeyEvent(kKeyEsc, false));
  EXPECT_EQ(run.Run(keys), ListOutcome::Quit);
  // With the description closed neither opened it; in it, the paste lost a
  // character (one bell) and the typed one was refused (one bell).
  EXPECT_FALSE(run.Changed(2));
  EXPECT_EQ(run.Desc(1), "xyabc");
  EXPECT_EQ(run.screen.Bells(), 4u);
}

// The catalogue keeps code page 437 characters, the screen and the editor
// UTF-8: text crosses between them whole, and a character the catalogue
// cannot keep is refused, whatever the description file could hold.
TEST(RowEditingTest, TextInAnyScriptGoesIntoTheDescriptionAndTheClipboard) {
  ListRun run(3, {"caf\u00E9", "", ""});
  run.mayHold = [](char32_t ch) { return ch != U'\u20AC'; };  // a file without the euro
  std::vector<KeyEvent> keys = Keys({kKeyEnd});
  keys.push_back(KeyEvent::Typed(U'\u65E5'));  // two columns wide
  keys.push_back(KeyEvent::Typed(U'\u00BD'));
  keys = keys + Keys({kKeyCtrlC, kKeyDown});
  keys.push_back(KeyEvent::Typed(U'\u20AC'));
  keys = keys + Keys({kKeyDown, kKeyCtrlP, kKeyF10});
  EXPECT_EQ(run.Run(keys), ListOutcome::Save);
  EXPECT_EQ(run.Desc(1), "caf\u00E9\u65E5\u00BD");
  EXPECT_EQ(run.session->ClipText(), "caf\u00E9\u65E5\u00BD");
  EXPECT_EQ(run.Desc(2), "");
  EXPECT_EQ(run.Desc(3), "caf\u00E9\u65E5\u00BD");
  EXPECT_EQ(run.screen.Bells(), 1u);  // the euro
  EXPECT_NE(run.screen.RowText(5).find("caf\u00E9\u65E5\u00BD"), std::string::npos)
      << run.screen.RowText(5);
}

TEST(RowEditingTest, ARowShowingStandInsIsNotEdited) {
  // Row 1's description holds characters the code page lacks: editing it
  // would lose them.
  ListRun run(2, {"??"});
  run.entries[1].Editable = false;
  std::vector<KeyEvent> keys = Keys({Char('x'), kKeyHome, kKeyRight, kKeyCtrlY, kKeyCtrlP});
  keys.push_back(Pasted("pasted"));
  keys = keys + Keys({kKeyDown, Char('y'), kKeyUp, kKeyEsc});
  EXPECT_EQ(run.Run(keys), ListOutcome::Quit);
  EXPECT_EQ(run.Desc(1), "??");
  EXPECT_FALSE(run.Changed(1));
  EXPECT_EQ(run.screen.Bells(), 4u);  // x, Ctrl-Y, Ctrl-P and the paste; not the moves
  EXPECT_EQ(run.Desc(2), "ydesc 2");  // the next row is edited as ever

  ListRun altF4(2, {"??"});
  altF4.entries[1].Editable = false;
  EXPECT_EQ(altF4.Run(Keys({kKeyAltF4})), ListOutcome::Save) << "Alt-F4 saves as F10 does";
  EXPECT_FALSE(altF4.Changed(1));
  EXPECT_EQ(altF4.screen.Bells(), 0u);
}

TEST(KeyTranslationTest, KeypadKeysActAlikeWhateverTheNumLockState) {
  const struct {
    KeyCode Key;
    KeyCode Off, On;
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
    EXPECT_EQ(TranslateEditKey(c.Key, false), c.Off) << std::hex << c.Key;
    EXPECT_EQ(TranslateEditKey(c.Key, true), c.On) << std::hex << c.Key;
  }
}

TEST(KeyTranslationTest, NumLockOnMakesKeypadZeroSwitchInsertMode) {
  ListRun run(2, {"abc"});
  run.Run(std::vector<KeyEvent>{
      {kKeyPad0, true}, {Char('z'), true}, {kKeyEnter, true}, {kKeyEsc, true}});
  EXPECT_EQ(run.Desc(1), "zbc");  // overwrite mode, and no 0 typed
}

// Searching: 60 rows, the word in three descriptions (rows 8, 30 and 52,
// in three spellings) and one name (row 41).
class ListSearchTest : public testing::Test {
 protected:
  ListSearchTest() {
    for (int i = 1; i <= 60; ++i) {
      std::string desc = "desc " + std::to_string(i);
      if (i == 8) desc = "the Invoice of May";
      if (i == 30) desc = "INVOICE 94-017";
      if (i == 52) desc = "paid invoice, copy";
      const std::string name = i == 41 ? "invoice.txt" : "file" + std::to_string(i);
      run.entries.Add(PadRight(name, 12) + "      123  12/31/93 02:05p " + desc, RowKind::kFile);
    }
  }

  static std::vector<KeyEvent> Find(std::string_view text) { return Keys({kKeyF7}) + Typed(text); }

  ListRun run{0};
};

TEST_F(ListSearchTest, TheNextMatchKeysGoThroughEveryMatchAndRound) {
  const struct {
    std::vector<KeyEvent> Script;
    int Row;
  } cases[] = {
      {Find("INV") + Keys({kKeyEnter}), 8},
      {Find("invoice") + Keys({kKeyF3, kKeyEnter}), 30},
      {Find("invoice") + Keys({kKeyF3, kKeyShiftF7, kKeyEnter}), 41},
      {Find("invoice") + Keys({kKeyF3, kKeyF3, kKeyF3, kKeyEnter}), 52},
      {Find("invoice") + Keys({kKeyF3, kKeyF3, kKeyF3, kKeyF3, kKeyEnter}), 8},
      // The text typed on is found from the row the search began on.
      {Keys({kKeyDown, kKeyDown}) + Find("inv") + Typed("oice 9") + Keys({kKeyEnter}), 30},
      // Backspace goes back to the first match of the shorter text.
      {Find("invoice.") + Keys({kKeyBackspace, kKeyEnter}), 8},
      // Esc goes back to where the search began.
      {Keys({kKeyDown, kKeyDown}) + Find("invoice") + Keys({kKeyF3, kKeyEsc}), 3},
      // F3 after the search ended finds the next match of the same text.
      {Find("invoice") + Keys({kKeyEnter, kKeyF3, kKeyEnter}), 30},
      // Any other key ends the search and acts in the list.
      {Find("invoice") + Keys({kKeyDown}), 9},
  };
  for (const auto& c : cases) {
    // The search ends with the editor closed, as a move does: one Esc quits.
    run.Run(c.Script + Keys({kKeyEsc}));
    EXPECT_EQ(run.session->CurrentItem(), c.Row);
    EXPECT_EQ(run.Desc(1), "desc 1");
  }
}

TEST_F(ListSearchTest, ThePromptStandsOnTheLastRowBelowTheMatch) {
  EXPECT_THROW(run.Run(Find("94-017")), ScriptExhausted);
  EXPECT_EQ(run.session->CurrentItem(), 30);
  EXPECT_EQ(run.screen.RowText(25), PadRight("Find: 94-017", 80));
  EXPECT_EQ(run.screen.CursorRow(), 25);
  EXPECT_EQ(run.screen.CursorColumn(), 13);
  // The match is on the window's last row, above the prompt; row 1 stays.
  EXPECT_EQ(run.screen.RowText(24).substr(0, 6), "file30");
  EXPECT_TRUE(run.screen.RowText(1).starts_with(" ↑,↓,PgUp"));
  EXPECT_EQ(run.screen.Bells(), 0u);
}

TEST_F(ListSearchTest, NoMatchSaysSoWithTheBellAndKeepsTheRow) {
  // "invoice" is found on row 8; "invoiced" nowhere.
  EXPECT_THROW(run.Run(Keys({kKeyDown}) + Find("invoiced")), ScriptExhausted);
  EXPECT_EQ(run.session->CurrentItem(), 8);
  EXPECT_EQ(run.screen.RowText(25), PadRight("Find: invoiced   not found", 80));
  EXPECT_EQ(run.screen.Bells(), 1u);
}

TEST_F(ListSearchTest, AnEditInProgressIsKeptAndTheListComesBack) {
  run.Run(Typed("new text") + Find("invoice") + Keys({kKeyEnter, kKeyEsc}));
  EXPECT_TRUE(run.Changed(1));
  EXPECT_EQ(run.Desc(1), "new textdesc 1");  // typed in front, in insert mode
  EXPECT_EQ(run.session->CurrentItem(), 8);
  // The last row shows the list again.
  EXPECT_EQ(run.screen.RowText(25).substr(0, 6), "file23");
}

TEST(ListSearchRowsTest, NamesAndDescriptionsFoldedAndRound) {
  EntryTable rows;
  rows.Add(PadRight("Ärzte.doc", 12) + "      123  12/31/93 02:05p Rechnung", RowKind::kFile);
  rows.Add(PadRight("b.txt", 12) + "      123  12/31/93 02:05p ΟΔΟΣ 12", RowKind::kFile);
  EXPECT_EQ(FindRow(rows, "äRZTE", 1), 1);
  EXPECT_EQ(FindRow(rows, "RECHNUNG", 2), 1);  // round from the last row
  EXPECT_EQ(FindRow(rows, "οδος", 1), 2);
  EXPECT_EQ(FindRow(rows, "05p", 1), std::nullopt);  // the date is no part of a row's text
  EXPECT_EQ(FindRow(rows, "zzz", 1), std::nullopt);
}

}  // namespace
}  // namespace notix
