#include "kit/pick_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_keys.h"

namespace notix {
namespace {

constexpr PickColors kColors{.Window = 0x07, .Current = 0x70};

std::string ItemName(int item) { return "item " + std::to_string(item); }

// The list as the program sets it up: rows 3 to min(screen rows, N + 2).
struct ListFixture {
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

std::vector<KeyEvent> Typed(const std::vector<KeyCode>& codes) {
  std::vector<KeyEvent> keys;
  for (KeyCode code : codes) keys.push_back(KeyEvent{code, false});
  return keys;
}

struct MoveCase {
  int screenRows;
  int itemCount;
  int current, first;         // where the list starts
  std::vector<KeyCode> keys;  // Esc follows
  int wantCurrent, wantFirst;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << "rows " << c.screenRows << ", N " << c.itemCount << ", from (" << c.current << ","
      << c.first << ") keys";
  for (KeyCode key : c.keys) *os << " " << std::hex << key << std::dec;
}

class PickListMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(PickListMoveTest, EndsOnTheExpectedItemAndFirstRow) {
  const MoveCase& c = GetParam();
  std::vector<KeyCode> keys = c.keys;
  keys.push_back(kKeyEsc);
  ListFixture fixture(c.screenRows, c.itemCount, Typed(keys));
  int current = c.current;
  int first = c.first;
  EXPECT_EQ(fixture.list.Run(current, first), PickCommand::kExit);
  EXPECT_EQ(current, c.wantCurrent);
  EXPECT_EQ(first, c.wantFirst);
  EXPECT_EQ(fixture.source.Remaining(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Movement, PickListMoveTest,
    testing::Values(
        // One item: nothing moves.
        MoveCase{25, 1, 1, 1, {kKeyUp}, 1, 1}, MoveCase{25, 1, 1, 1, {kKeyDown}, 1, 1},
        MoveCase{25, 1, 1, 1, {kKeyPgUp}, 1, 1}, MoveCase{25, 1, 1, 1, {kKeyPgDn}, 1, 1},
        MoveCase{25, 1, 1, 1, {kKeyHome, kKeyEnd}, 1, 1},
        // Five items fit in the window and wrap around the ends.
        MoveCase{25, 5, 1, 1, {kKeyUp}, 5, 1}, MoveCase{25, 5, 5, 1, {kKeyDown}, 1, 1},
        MoveCase{25, 5, 2, 1, {kKeyDown}, 3, 1}, MoveCase{25, 5, 2, 1, {kKeyPgDn}, 5, 1},
        MoveCase{25, 5, 5, 1, {kKeyPgDn}, 1, 1}, MoveCase{25, 5, 1, 1, {kKeyPgUp}, 5, 1},
        MoveCase{25, 5, 3, 1, {kKeyPgUp}, 1, 1}, MoveCase{25, 5, 4, 1, {kKeyHome}, 1, 1},
        MoveCase{25, 5, 2, 1, {kKeyEnd}, 5, 1},
        // 23 items fill rows 3 to 25 and still wrap.
        MoveCase{25, 23, 1, 1, {kKeyUp}, 23, 1}, MoveCase{25, 23, 23, 1, {kKeyDown}, 1, 1},
        MoveCase{25, 23, 23, 1, {kKeyPgDn}, 1, 1}, MoveCase{25, 23, 1, 1, {kKeyPgUp}, 23, 1},
        // 24 items: one more than the window, nothing wraps.
        MoveCase{25, 24, 1, 1, {kKeyUp}, 1, 1}, MoveCase{25, 24, 1, 1, {kKeyPgUp}, 1, 1},
        MoveCase{25, 24, 24, 2, {kKeyDown}, 24, 2}, MoveCase{25, 24, 24, 2, {kKeyPgDn}, 24, 2},
        MoveCase{25, 24, 23, 1, {kKeyDown}, 24, 2}, MoveCase{25, 24, 1, 1, {kKeyPgDn}, 24, 2},
        MoveCase{25, 24, 24, 2, {kKeyPgUp}, 1, 1}, MoveCase{25, 24, 2, 2, {kKeyUp}, 1, 1},
        // 100 items on 25 rows: H = 23, MaxFirst = 78.
        MoveCase{25, 100, 1, 1, {kKeyPgDn}, 24, 2},
        MoveCase{25, 100, 1, 1, {kKeyPgDn, kKeyPgUp}, 1, 1},
        MoveCase{25, 100, 1, 1, {kKeyUp}, 1, 1}, MoveCase{25, 100, 100, 78, {kKeyDown}, 100, 78},
        MoveCase{25, 100, 100, 78, {kKeyPgDn}, 100, 78},
        MoveCase{25, 100, 1, 1, {kKeyEnd}, 100, 78}, MoveCase{25, 100, 23, 1, {kKeyDown}, 24, 2},
        MoveCase{25, 100, 5, 5, {kKeyUp}, 4, 4}, MoveCase{25, 100, 10, 5, {kKeyPgDn}, 33, 11},
        MoveCase{25, 100, 33, 11, {kKeyPgUp}, 10, 10}, MoveCase{25, 100, 12, 11, {kKeyPgUp}, 1, 1},
        MoveCase{25, 100, 77, 70, {kKeyPgDn}, 100, 78},
        MoveCase{25, 100, 90, 78, {kKeyPgDn}, 100, 78},
        MoveCase{25, 100, 90, 78, {kKeyPgUp}, 67, 67}, MoveCase{25, 100, 50, 40, {kKeyHome}, 1, 1},
        // 100 items on 50 rows: H = 48, MaxFirst = 53.
        MoveCase{50, 100, 1, 1, {kKeyPgDn}, 49, 2}, MoveCase{50, 100, 48, 1, {kKeyDown}, 49, 2},
        MoveCase{50, 100, 1, 1, {kKeyEnd}, 100, 53},
        MoveCase{50, 100, 100, 53, {kKeyDown}, 100, 53},
        // The control-key twins, and keys that move nothing.
        MoveCase{25, 100, 5, 1, {kKeyCtrlE, kKeyCtrlW}, 3, 1},
        MoveCase{25, 100, 5, 1, {kKeyCtrlX, kKeyCtrlZ}, 7, 1},
        MoveCase{25, 100, 1, 1, {kKeyCtrlC}, 24, 2}, MoveCase{25, 100, 24, 2, {kKeyCtrlR}, 1, 1},
        MoveCase{25, 100, 1, 1, {kKeyCtrlQ, kKeyCtrlC}, 100, 78},
        MoveCase{25, 100, 50, 40, {kKeyCtrlQ, 0x1372 /* r */}, 1, 1},
        MoveCase{25, 100, 50, 40, {kKeyCtrlQ, kKeyDown}, 50, 40},
        MoveCase{25, 100, 50, 40, {kKeyLeft, kKeyRight, kKeyCtrlS, kKeyCtrlD, kKeyF1}, 50, 40},
        MoveCase{25, 100, 50, 40, {0x1E61 /* a */, kKeyCtrlBreak, kKeyF10}, 50, 40},
        // A start outside the range is brought into it.
        MoveCase{25, 100, 100, 1, {}, 100, 78}, MoveCase{25, 5, 9, 3, {}, 5, 1}));

TEST(PickListTest, EnterSelectsAndLeavesTheCurrentRowHighlighted) {
  ListFixture fixture(25, 5, Typed({kKeyDown, kKeyEnter}));
  int current = 1, first = 1;
  EXPECT_EQ(fixture.list.Run(current, first), PickCommand::kSelect);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(fixture.screen.At(4, 1).Attr, kColors.Current);
  EXPECT_EQ(fixture.screen.At(4, 80).Attr, kColors.Current);
  EXPECT_EQ(fixture.screen.At(3, 1).Attr, kColors.Window);
}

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
  EXPECT_EQ(screen.RowText(7), std::string(80, ' '));  // below the window
  EXPECT_EQ(screen.CurrentWindow().Top, 3);
  EXPECT_EQ(screen.CurrentWindow().Bottom, 6);
}

// Before each key the hook sees which rows were written since the last key
// (their marker in column 80 is gone) and marks every row again.
struct RedrawRecorder {
  explicit RedrawRecorder(Screen& screen) : screen(screen) {}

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

std::set<int> RowsFrom(int top, int bottom) {
  std::set<int> rows;
  for (int row = top; row <= bottom; ++row) rows.insert(row);
  return rows;
}

TEST(PickListTest, RedrawsOnlyTheRowsThatChange) {
  ListFixture fixture(25, 30,
                      Typed({kKeyDown, kKeyRight, kKeyUp, kKeyUp, kKeyEnd, kKeyUp, kKeyEsc}));
  RedrawRecorder recorder(fixture.screen);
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
