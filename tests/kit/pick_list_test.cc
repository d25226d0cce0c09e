/*
 * Tests PickList, which draws numbered items into rows of a Screen and, key by key, moves a
 * current item and a first visible item until Run returns a command. ListFixture wires a Screen, a
 * ScriptedKeys source, a Keyboard reading that source, and the PickList over both. Each test
 * scripts keys, calls Run with current and first passed by reference, and checks the returned
 * command, both values and the drawn cells. The movement table covers lists that fit their window
 * and wrap, lists that do not fit and stop at the ends, control-key equivalents and ignored keys.
 * Other tests cover drawing, per-key redraws seen through a before-key hook, and a replaced
 * command reader.
 */
#include "kit/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_keys.h"

namespace notix {
namespace {

// The two attributes differ, so a cell's Attr shows whether its row is the highlighted current
// one.
constexpr PickColors kColors{.Window = 0x07, .Current = 0x70};

// "item N" is six characters for one-digit N, which is why the drawing test expects 74 blanks of
// padding to reach column 80.
std::string ItemName(int item) { return "item " + std::to_string(item); }

// The list as the program sets it up: rows 3 to min(screen rows, N + 2).
struct ListFixture {
  // Members are built in declaration order, and that order matters: keyboard reads from source,
  // and list holds screen and keyboard, so both must exist first. The bottom row is
  // min(screenRows, itemCount + 2), so the window is min(screenRows - 2, itemCount) rows high.
  ListFixture(int screenRows, int itemCount, std::vector<KeyEvent> keys)
      : screen(screenRows, 0x07),
        source(std::move(keys)),
        keyboard(source),
        list(screen, 3, std::min(screenRows, itemCount + 2), kColors, ItemName, itemCount,
             keyboard) {}

  Screen screen;
  ScriptedKeys source;
  Keyboard keyboard;
  PickList list;
};

// Each code becomes one KeyEvent, in the order given, so the script replays the keys exactly as
// listed.
std::vector<KeyEvent> Typed(const std::vector<KeyCode>& codes) {
  std::vector<KeyEvent> keys;
  for (KeyCode code : codes) keys.push_back(KeyEvent{code, false});
  return keys;
}

// A screen of `ScreenRows` rows listing `ItemCount` items.
struct ListSize {
  int ScreenRows;
  int ItemCount;
};

// The current and the first visible item.
struct ListSpot {
  int Current;
  int First;
};

struct MoveCase {
  ListSize Size;
  ListSpot From;              // where the list starts
  std::vector<KeyCode> Keys;  // Esc follows
  ListSpot To;
};

// GoogleTest calls this to name a failing parameter. Keys are printed in hex, and std::dec is
// restored afterwards so later numbers in the message are decimal. The expected end spot is not
// printed.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << "rows " << c.Size.ScreenRows << ", N " << c.Size.ItemCount << ", from (" << c.From.Current
      << "," << c.From.First << ") keys";
  for (KeyCode key : c.Keys) *os << " " << std::hex << key << std::dec;
}

class PickListMoveTest : public testing::TestWithParam<MoveCase> {};

// Esc is appended so that Run always stops with kExit. Remaining() == 0 shows that Run consumed
// every scripted key, including a key that follows a Ctrl-Q prefix.
TEST_P(PickListMoveTest, EndsOnTheExpectedItemAndFirstRow) {
  const MoveCase& c = GetParam();
  std::vector<KeyCode> keys = c.Keys;
  keys.push_back(kKeyEsc);
  ListFixture fixture(c.Size.ScreenRows, c.Size.ItemCount, Typed(keys));
  int current = c.From.Current;
  int first = c.From.First;
  EXPECT_EQ(fixture.list.Run(current, first), PickCommand::kExit);
  EXPECT_EQ(current, c.To.Current);
  EXPECT_EQ(first, c.To.First);
  EXPECT_EQ(fixture.source.Remaining(), 0u);
}

// With window height H = bottom - 3 + 1 and MaxFirst = N - H + 1: on 25 rows with 100 items, H =
// 23 and MaxFirst = 78. Lists with N <= H expect wrapping; longer lists stop at item 1 and item N.
// For PgDn from (10,5), the expected current is 10 + 23 = 33 and first is 33 - 23 + 1 = 11, the
// lowest first that keeps item 33 in view.
INSTANTIATE_TEST_SUITE_P(
    Movement, PickListMoveTest,
    testing::Values(
        // One item: nothing moves.
        MoveCase{.Size = {25, 1}, .From = {1, 1}, .Keys = {kKeyUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 1}, .From = {1, 1}, .Keys = {kKeyDown}, .To = {1, 1}},
        MoveCase{.Size = {25, 1}, .From = {1, 1}, .Keys = {kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 1}, .From = {1, 1}, .Keys = {kKeyPgDn}, .To = {1, 1}},
        MoveCase{.Size = {25, 1}, .From = {1, 1}, .Keys = {kKeyHome, kKeyEnd}, .To = {1, 1}},
        // Five items fit in the window and wrap around the ends.
        MoveCase{.Size = {25, 5}, .From = {1, 1}, .Keys = {kKeyUp}, .To = {5, 1}},
        MoveCase{.Size = {25, 5}, .From = {5, 1}, .Keys = {kKeyDown}, .To = {1, 1}},
        MoveCase{.Size = {25, 5}, .From = {2, 1}, .Keys = {kKeyDown}, .To = {3, 1}},
        MoveCase{.Size = {25, 5}, .From = {2, 1}, .Keys = {kKeyPgDn}, .To = {5, 1}},
        MoveCase{.Size = {25, 5}, .From = {5, 1}, .Keys = {kKeyPgDn}, .To = {1, 1}},
        MoveCase{.Size = {25, 5}, .From = {1, 1}, .Keys = {kKeyPgUp}, .To = {5, 1}},
        MoveCase{.Size = {25, 5}, .From = {3, 1}, .Keys = {kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 5}, .From = {4, 1}, .Keys = {kKeyHome}, .To = {1, 1}},
        MoveCase{.Size = {25, 5}, .From = {2, 1}, .Keys = {kKeyEnd}, .To = {5, 1}},
        // 23 items fill rows 3 to 25 and still wrap.
        MoveCase{.Size = {25, 23}, .From = {1, 1}, .Keys = {kKeyUp}, .To = {23, 1}},
        MoveCase{.Size = {25, 23}, .From = {23, 1}, .Keys = {kKeyDown}, .To = {1, 1}},
        MoveCase{.Size = {25, 23}, .From = {23, 1}, .Keys = {kKeyPgDn}, .To = {1, 1}},
        MoveCase{.Size = {25, 23}, .From = {1, 1}, .Keys = {kKeyPgUp}, .To = {23, 1}},
        // 24 items: one more than the window, nothing wraps.
        MoveCase{.Size = {25, 24}, .From = {1, 1}, .Keys = {kKeyUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 24}, .From = {1, 1}, .Keys = {kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 24}, .From = {24, 2}, .Keys = {kKeyDown}, .To = {24, 2}},
        MoveCase{.Size = {25, 24}, .From = {24, 2}, .Keys = {kKeyPgDn}, .To = {24, 2}},
        MoveCase{.Size = {25, 24}, .From = {23, 1}, .Keys = {kKeyDown}, .To = {24, 2}},
        MoveCase{.Size = {25, 24}, .From = {1, 1}, .Keys = {kKeyPgDn}, .To = {24, 2}},
        MoveCase{.Size = {25, 24}, .From = {24, 2}, .Keys = {kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 24}, .From = {2, 2}, .Keys = {kKeyUp}, .To = {1, 1}},
        // 100 items on 25 rows: H = 23, MaxFirst = 78.
        MoveCase{.Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyPgDn}, .To = {24, 2}},
        MoveCase{.Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyPgDn, kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 100}, .From = {100, 78}, .Keys = {kKeyDown}, .To = {100, 78}},
        MoveCase{.Size = {25, 100}, .From = {100, 78}, .Keys = {kKeyPgDn}, .To = {100, 78}},
        MoveCase{.Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyEnd}, .To = {100, 78}},
        MoveCase{.Size = {25, 100}, .From = {23, 1}, .Keys = {kKeyDown}, .To = {24, 2}},
        MoveCase{.Size = {25, 100}, .From = {5, 5}, .Keys = {kKeyUp}, .To = {4, 4}},
        MoveCase{.Size = {25, 100}, .From = {10, 5}, .Keys = {kKeyPgDn}, .To = {33, 11}},
        MoveCase{.Size = {25, 100}, .From = {33, 11}, .Keys = {kKeyPgUp}, .To = {10, 10}},
        MoveCase{.Size = {25, 100}, .From = {12, 11}, .Keys = {kKeyPgUp}, .To = {1, 1}},
        MoveCase{.Size = {25, 100}, .From = {77, 70}, .Keys = {kKeyPgDn}, .To = {100, 78}},
        MoveCase{.Size = {25, 100}, .From = {90, 78}, .Keys = {kKeyPgDn}, .To = {100, 78}},
        MoveCase{.Size = {25, 100}, .From = {90, 78}, .Keys = {kKeyPgUp}, .To = {67, 67}},
        MoveCase{.Size = {25, 100}, .From = {50, 40}, .Keys = {kKeyHome}, .To = {1, 1}},
        // 100 items on 50 rows: H = 48, MaxFirst = 53.
        MoveCase{.Size = {50, 100}, .From = {1, 1}, .Keys = {kKeyPgDn}, .To = {49, 2}},
        MoveCase{.Size = {50, 100}, .From = {48, 1}, .Keys = {kKeyDown}, .To = {49, 2}},
        MoveCase{.Size = {50, 100}, .From = {1, 1}, .Keys = {kKeyEnd}, .To = {100, 53}},
        MoveCase{.Size = {50, 100}, .From = {100, 53}, .Keys = {kKeyDown}, .To = {100, 53}},
        // The control-key twins, and keys that move nothing.
        MoveCase{.Size = {25, 100}, .From = {5, 1}, .Keys = {kKeyCtrlE, kKeyCtrlW}, .To = {3, 1}},
        MoveCase{.Size = {25, 100}, .From = {5, 1}, .Keys = {kKeyCtrlX, kKeyCtrlZ}, .To = {7, 1}},
        MoveCase{.Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyCtrlC}, .To = {24, 2}},
        MoveCase{.Size = {25, 100}, .From = {24, 2}, .Keys = {kKeyCtrlR}, .To = {1, 1}},
        MoveCase{
            .Size = {25, 100}, .From = {1, 1}, .Keys = {kKeyCtrlQ, kKeyCtrlC}, .To = {100, 78}},
        MoveCase{
            .Size = {25, 100}, .From = {50, 40}, .Keys = {kKeyCtrlQ, 0x1372 /* r */}, .To = {1, 1}},
        MoveCase{
            .Size = {25, 100}, .From = {50, 40}, .Keys = {kKeyCtrlQ, kKeyDown}, .To = {50, 40}},
        MoveCase{.Size = {25, 100},
                 .From = {50, 40},
                 .Keys = {kKeyLeft, kKeyRight, kKeyCtrlS, kKeyCtrlD, kKeyF1},
                 .To = {50, 40}},
        MoveCase{.Size = {25, 100},
                 .From = {50, 40},
                 .Keys = {0x1E61 /* a */, kKeyCtrlBreak, kKeyF10},
                 .To = {50, 40}},
        // A start outside the range is brought into it.
        MoveCase{.Size = {25, 100}, .From = {100, 1}, .Keys = {}, .To = {100, 78}},
        MoveCase{.Size = {25, 5}, .From = {9, 3}, .Keys = {}, .To = {5, 1}}));

// After Down, item 2 sits on row 3 + 2 - 1 = 4. Checking columns 1 and 80 shows the whole row is
// highlighted after Enter, while row 3 is back in the window colour.
TEST(PickListTest, EnterSelectsAndLeavesTheCurrentRowHighlighted) {
  ListFixture fixture(25, 5, Typed({kKeyDown, kKeyEnter}));
  int current = 1, first = 1;
  EXPECT_EQ(fixture.list.Run(current, first), PickCommand::kSelect);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(fixture.screen.At(4, 1).Attr, kColors.Current);
  EXPECT_EQ(fixture.screen.At(4, 80).Attr, kColors.Current);
  EXPECT_EQ(fixture.screen.At(3, 1).Attr, kColors.Window);
}

// The window spans rows 3 to 6 and shows four items, with item 2 current on row 4. Item 3's 90
// characters must be cut to 80, and short names must be padded, so every column of every row
// carries the row's attribute.
TEST(PickListTest, DrawsEveryRowPaddedOrCutTo80Columns) {
  std::string longText(90, 'x');
  Screen screen(25, 0x1F);
  ScriptedKeys source({kKeyEsc});
  Keyboard keyboard(source);
  PickColors colors{.Window = 0x1F, .Current = 0xF1};
  auto itemText = [&](int item) { return item == 3 ? longText : ItemName(item); };
  PickList list(screen, 3, 6, colors, itemText, 4, keyboard);
  int current = 2, first = 1;
  list.Run(current, first);

  for (int row = 3; row <= 6; ++row) {
    uint8_t want = row == 4 ? 0xF1 : 0x1F;
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen.At(row, col).Attr, want) << "row " << row << " col " << col;
    }
  }
  EXPECT_EQ(screen.RowText(3), ItemName(1) + std::string(74, ' '));
  EXPECT_EQ(screen.RowText(5), std::string(80, 'x'));
  EXPECT_EQ(screen.RowText(6), ItemName(4) + std::string(74, ' '));
  // Row 7 lies outside the window and must stay blank. The window that Run leaves set is checked
  // to be rows 3 to 6.
  EXPECT_EQ(screen.RowText(7), std::string(80, ' '));  // below the window
  EXPECT_EQ(screen.CurrentWindow().Top, 3);
  EXPECT_EQ(screen.CurrentWindow().Bottom, 6);
}

// Before each key the hook sees which rows were written since the last key
// (their marker in column 80 is gone) and marks every row again.
struct RedrawRecorder {
  explicit RedrawRecorder(Screen& screen) : screen(screen) {}

  // The hook finds the rows whose column-80 marker was overwritten since the last key, then writes
  // the marker back in that cell's own attribute. This relies on each drawn row reaching column
  // 80, as the padding test shows. The scan covers rows 3 to the screen's last row, so a write
  // below the window would also show up.
  void operator()(int currentRow) {
    hookRows.push_back(currentRow);
    std::set<int> redrawn;
    for (int row = 3; row <= screen.Rows(); ++row) {
      if (screen.At(row, 80).Ch != '#') redrawn.insert(row);
      screen.FillAt(row, 80, 1, '#', screen.At(row, 80).Attr);
    }
    redrawnPerKey.push_back(redrawn);
  }

  Screen& screen;
  std::vector<int> hookRows;
  std::vector<std::set<int>> redrawnPerKey;
};

// The range is inclusive at both ends, so RowsFrom(3, 25) holds 23 rows.
std::set<int> RowsFrom(int top, int bottom) {
  std::set<int> rows;
  for (int row = top; row <= bottom; ++row) rows.insert(row);
  return rows;
}

// There are 30 items in a 23-row window, so the list does not fit and does not wrap. End moves to
// item 30 with first 30 - 23 + 1 = 8, so row 3 shows item 8 and the last Up leaves item 29 on row
// 24. The want vector has one entry per key, because the hook runs before each of the seven keys,
// Esc included.
TEST(PickListTest, RedrawsOnlyTheRowsThatChange) {
  ListFixture fixture(25, 30,
                      Typed({kKeyDown, kKeyRight, kKeyUp, kKeyUp, kKeyEnd, kKeyUp, kKeyEsc}));
  RedrawRecorder recorder(fixture.screen);
  // The hook receives item numbers, and 3 + current - first turns them into the screen row of the
  // current item; for example, current 30 with first 8 is row 25.
  fixture.list.SetBeforeKey([&](int current, int first) { recorder(3 + current - first); });
  int current = 1, first = 1;
  fixture.list.Run(current, first);

  std::vector<std::set<int>> want = {
      RowsFrom(3, 25),  // on entry, every row
      {3, 4},           // Down: the old and the new current row
      {},               // Right: nothing
      {3, 4},           // Up
      {},               // Up on item 1 of a list that does not fit: nothing
      RowsFrom(3, 25),  // End scrolls: every row
      {24, 25},         // Up
  };
  EXPECT_EQ(recorder.redrawnPerKey, want);
  EXPECT_EQ(recorder.hookRows, (std::vector<int>{3, 4, 4, 3, 3, 25, 24}));
  EXPECT_EQ(fixture.screen.At(24, 1).Attr, kColors.Current);
  EXPECT_EQ(fixture.screen.At(25, 1).Attr, kColors.Window);
  EXPECT_EQ(fixture.screen.RowText(3).substr(0, 7), "item 8 ");
  EXPECT_EQ(fixture.screen.RowText(24).substr(0, 7), "item 29");
}

TEST(PickListTest, TakesCommandsFromTheInstalledReader) {
  ListFixture fixture(25, 5, {});  // the keyboard has no keys to give
  std::vector<PickCommand> commands = {PickCommand::kDown, PickCommand::kNone, PickCommand::kDown,
                                       PickCommand::kSelect};
  std::size_t next = 0;
  fixture.list.SetCommandReader([&] { return commands.at(next++); });
  int current = 1, first = 1;
  EXPECT_EQ(fixture.list.Run(current, first), PickCommand::kSelect);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(next, commands.size());
}

}  // namespace
}  // namespace notix
