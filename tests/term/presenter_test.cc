#include "term/presenter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "codepage/cp437.h"
#include "codepage/utf8.h"
#include "term/display_text.h"
#include "term/terminal_replay.h"
#include "term/terminfo.h"

namespace notix {
namespace {

using replay::ReplayCell;
using replay::ReplayTerminal;

// The presenter draws on the alternate screen, as the program has it.
constexpr std::string_view kAlternateScreen = "\x1b[?1049h";

// A presenter on terminfo entry `term` whose frames go to a replaying
// terminal of the given size.
class PresenterRig {
 public:
  // `lacking` names capabilities the terminal is taken to lack.
  PresenterRig(const char* term, int rows, int cols, bool utf8 = true,
               const std::vector<TermCap>& lacking = {})
      : term_(term), utf8_(utf8) {
    int fd = open("/dev/null", O_WRONLY);
    EXPECT_TRUE(SetUpTerminfo(term, fd)) << term;
    close(fd);
    caps_ = LoadTerminalCaps();
    for (TermCap cap : lacking) caps_.Set(cap, "");
    replay_ = std::make_unique<ReplayTerminal>(rows, cols, caps_.Flag(TermCap::kBce));
    replay_->Feed(kAlternateScreen);
    presenter_ = std::make_unique<Presenter>(
        caps_, utf8,
        [this](std::string_view bytes) {
          frames_.emplace_back(bytes);
          replay_->Feed(bytes);
        },
        rows, cols);
  }

  Presenter& presenter() { return *presenter_; }
  ReplayTerminal& replay() { return *replay_; }
  const TerminalCaps& caps() const { return caps_; }
  const std::vector<std::string>& frames() const { return frames_; }

  // The terminal changes size; what it shows is then anybody's guess.
  void Resize(int rows, int cols) {
    const int style = replay_->CursorStyle();
    replay_ = std::make_unique<ReplayTerminal>(rows, cols, caps_.Flag(TermCap::kBce));
    replay_->Feed(kAlternateScreen);
    // The cursor keeps its shape.
    if (style >= 0 && style < 100) replay_->Feed("\x1b[" + std::to_string(style) + " q");
    if (style >= 100) replay_->Feed("\x1b[?" + std::to_string(style - 100) + "c");
    presenter_->Resize(rows, cols);
  }

  // Presents `screen` and checks that the terminal shows it.
  void PresentAndCheck(const Screen& screen, const std::string& context) {
    presenter_->Present(screen);
    ExpectShows(screen, context);
  }

  void ExpectShows(const Screen& screen, const std::string& context) const {
    const ReplayTerminal& r = *replay_;
    ASSERT_TRUE(r.Errors().empty()) << context << ": " << r.Errors()[0];
    EXPECT_EQ(r.AlternateRowsScrolledOff(), 0) << context;
    const int rows = std::min(screen.Rows(), r.Rows());
    const int cols = std::min(screen.Columns(), r.Cols());
    int mismatches = 0;
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= cols; ++col) {
        Cell cell = screen.At(row, col);
        // A terminal narrower than the screen has no room for the right half.
        if (utf8_ && col == cols && cell.Columns == 2) cell = Cell{.Ch = U' ', .Attr = cell.Attr};
        std::string why = Mismatch(cell, screen.Blinking(), r.At(row, col));
        if (why.empty()) continue;
        ADD_FAILURE() << context << ": row " << row << " column " << col << ": " << why;
        if (++mismatches == 5) return;
      }
    }
    if (screen.CursorRow() <= rows && screen.CursorColumn() <= cols) {
      EXPECT_EQ(r.CursorRow(), screen.CursorRow()) << context;
      EXPECT_EQ(r.CursorCol(), screen.CursorColumn()) << context;
    }
    const bool insert = screen.CursorShapeNow() == CursorShape::kInsert;
    if (!caps_[TermCap::kSs].empty()) {
      EXPECT_EQ(r.CursorStyle(), insert ? 1 : 3) << context;  // blinking block, underline
    } else if (std::string(term_) == "linux") {
      // The console's sizes; its normal cursor is the user's, never set
      // until the insert cursor was.
      if (insert || r.CursorStyle() != -1) {
        EXPECT_EQ(r.CursorStyle(), insert ? 108 : 100) << context;
      }
    }
  }

 private:
  // Why `got` does not show `cell`; empty when it does.
  std::string Mismatch(const Cell& cell, bool blinking, const ReplayCell& got) const {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // A UTF-8 terminal shows the glyph, a wide one over two cells; another
    // terminal one stand-in a cell.
    std::string want;
    std::string shown;
    if (utf8_) {
      AppendCellText(want, cell);
      if (got.Width != 0) AppendUtf8(shown, got.Ch);
      for (char32_t joined : got.Joined) AppendUtf8(shown, joined);
      if (got.Width != cell.Columns) {
        return "width " + std::to_string(got.Width) + " for " + std::to_string(cell.Columns);
      }
    } else {
      want = AsciiStandIn(cell.Columns == 0 ? U'?' : cell.Ch);
      AppendUtf8(shown, got.Ch);
    }
    if (shown != want) return "glyph \"" + shown + "\" for \"" + want + "\"";
    const int fg = cell.Attr & 0x0F;
    int bg = cell.Attr >> 4;
    if (caps_.SetForeground(0).empty()) {  // monochrome: coloured backgrounds in reverse
      return got.Reverse == ((bg & 7) != 0) ? "" : "reverse video";
    }
    if (blinking || caps_.Colors() < 16) bg &= 7;
    const bool sixteen = caps_.Colors() >= 16;
    // Light grey on black, the start attribute, is the terminal's default
    // pair; black on light grey is that pair in reverse video.
    const bool reversed = fg == 0 && bg == 7;
    const bool defaults = (fg == 7 && bg == 0) || reversed;
    const int wantBg = defaults ? -1 : kAnsi[bg & 7] + (bg & 8 ? 8 : 0);
    const int wantFg = defaults ? -1 : kAnsi[fg & 7] + (sixteen && (fg & 8) ? 8 : 0);
    const bool wantBold = !sixteen && (fg & 8);
    if (got.Reverse != reversed) return reversed ? "not reversed" : "reversed";
    if (got.Bg != wantBg)
      return "background " + std::to_string(got.Bg) + " for " + std::to_string(wantBg);
    if (want == " ") return "";
    if (got.Fg != wantFg)
      return "foreground " + std::to_string(got.Fg) + " for " + std::to_string(wantFg);
    if (got.Bold != wantBold) return "bold";
    return "";
  }

  const char* term_;
  bool utf8_;
  TerminalCaps caps_;
  std::unique_ptr<ReplayTerminal> replay_;
  std::unique_ptr<Presenter> presenter_;
  std::vector<std::string> frames_;
};

Screen DrawnScreen(int rows) {
  Screen screen(rows, 0x07);
  screen.AllowDrawing(true);
  screen.ClearWindow();
  return screen;
}

// Writes `cells` (a row's worth, or less) from (row, col) on, each cell as
// it is.
void PutCells(Screen& screen, int row, int col, const std::vector<Cell>& cells) {
  for (const Cell& cell : cells) {
    if (col > screen.Columns()) return;
    if (cell.Columns != 0) {
      std::string glyph;
      AppendCellText(glyph, cell);
      screen.WriteAt(row, col, glyph, cell.Attr, col + cell.Columns - 1);
    }
    ++col;
  }
}

std::vector<Cell> RowCells(const Screen& screen, int row) {
  return std::vector<Cell>(screen.RowCells(row), screen.RowCells(row) + screen.Columns());
}

void CopyRow(Screen& screen, int from, int to) { PutCells(screen, to, 1, RowCells(screen, from)); }

std::string RandomText(std::mt19937& random, int length) {
  // Wide characters, emoji, combining marks (one after a blank, some
  // several in a row), and the joiner, that xterm's table knows.
  static const char32_t kWide[] = {U'日', U'本', U'語', U'한', U'🎉', U'😀', U'Ｗ'};
  static const char32_t kJoining[] = {0x301, 0x308, 0x20DD, 0x200D, 0xFE0F};
  std::string text;
  for (int i = 0; i < length; ++i) {
    // Mostly letters and blanks, some of every code page 437 character
    // (controls too), wide and joining characters.
    const unsigned pick = random() % 12;
    char32_t ch = pick < 5    ? U'a' + random() % 26
                  : pick < 8  ? U' '
                  : pick < 9  ? Cp437ToUnicode(static_cast<uint8_t>(random() % 256))
                  : pick < 10 ? static_cast<char32_t>(random() % 0x20)
                  : pick < 11 ? kWide[random() % std::size(kWide)]
                              : kJoining[random() % std::size(kJoining)];
    AppendUtf8(text, ch);
  }
  return text;
}

// One random change of the kinds the program makes. Each random number is
// drawn in a statement of its own, so that every compiler makes the same
// frames of a seed.
void ChangeScreen(Screen& screen, std::mt19937& random) {
  const int rows = screen.Rows();
  const int width = screen.Columns();
  const int row = 1 + static_cast<int>(random() % rows);
  const auto attr = static_cast<uint8_t>(random() % 256);
  switch (random() % 11) {
    case 0: {
      const int col = 1 + static_cast<int>(random() % width);
      const int length = 1 + static_cast<int>(random() % 30);
      screen.WriteAt(row, col, RandomText(random, length), attr);
      break;
    }
    case 1:  // the highlight moves
      for (int r : {row, 1 + static_cast<int>(random() % rows)}) {
        screen.WriteAt(r, 1, screen.RowText(r), screen.At(r, 1).Attr == 0x70 ? 0x07 : 0x70);
      }
      break;
    case 2:  // the list scrolls by one row
      for (int r = 3; r < rows; ++r) CopyRow(screen, r + 1, r);
      screen.WriteAt(rows, 1, RandomText(random, width), 0x07);
      break;
    case 3: {
      const int col = 1 + static_cast<int>(random() % width);
      const int count = 1 + static_cast<int>(random() % width);
      screen.FillAt(row, col, count, ' ', attr);
      break;
    }
    case 4:
      if (random() % 4 == 0) screen.SetBlinking(!screen.Blinking());
      break;
    case 5:
      screen.MoveCursor(row, 1 + static_cast<int>(random() % width));
      screen.SetCursorShape(random() % 2 ? CursorShape::kInsert : CursorShape::kNormal);
      break;
    case 6:  // a whole page
      for (int r = 3; r <= rows; ++r) screen.WriteAt(r, 1, RandomText(random, width), 0x07);
      break;
    case 7: {  // typed or deleted in the middle of a row: the rest moves
      const int col = 1 + static_cast<int>(random() % (width - 10));
      const int count = 1 + static_cast<int>(random() % 5);
      std::vector<Cell> cells = RowCells(screen, row);
      const auto at = cells.begin() + (col - 1);
      if (random() % 2) {
        Screen typed(1, 0x07);
        typed.WriteAt(1, 1, RandomText(random, count), screen.At(row, col).Attr, count);
        cells.insert(at, typed.RowCells(1), typed.RowCells(1) + count);
      } else {
        cells.erase(at, at + count);
      }
      cells.resize(static_cast<std::size_t>(width), Cell{});
      // Mostly the row's own colours.
      if (random() % 8 == 0) cells[col - 1].Attr = attr;
      PutCells(screen, row, col, std::vector<Cell>(cells.begin() + (col - 1), cells.end()));
      break;
    }
    case 8:  // everything below a row cleared
      for (int r = row; r <= rows; ++r) screen.FillAt(r, 1, width, ' ', random() % 2 ? 0x07 : attr);
      break;
    case 9: {  // some rows move up or down by a few
      const int top = 1 + static_cast<int>(random() % rows);
      const int bottom = top + static_cast<int>(random() % (rows - top + 1));
      const int by = 1 + static_cast<int>(random() % 4);
      if (random() % 2) {
        for (int r = top; r + by <= bottom; ++r) CopyRow(screen, r + by, r);
      } else {
        for (int r = bottom; r - by >= top; --r) CopyRow(screen, r - by, r);
      }
      break;
    }
    case 10:  // a run of one character
    {
      const int col = 1 + static_cast<int>(random() % width);
      const int count = 3 + static_cast<int>(random() % 40);
      screen.FillAt(row, col, count, U"=-x \u2550"[random() % 5], attr);
      break;
    }
  }
}

struct TermCase {
  const char* term;
  bool utf8;
};

class PresenterReplayTest : public ::testing::TestWithParam<TermCase> {};

// Whatever the changes, the terminal ends up showing the virtual screen.
TEST_P(PresenterReplayTest, TerminalShowsTheScreenAfterEveryFrame) {
  const TermCase& c = GetParam();
  std::mt19937 random(1993);
  PresenterRig rig(c.term, 25, 80, c.utf8);
  Screen screen = DrawnScreen(25);
  for (int frame = 0; frame < 300; ++frame) {
    ChangeScreen(screen, random);
    if (frame % 3 == 0) ChangeScreen(screen, random);
    rig.PresentAndCheck(screen, std::string(c.term) + " frame " + std::to_string(frame));
    if (HasFatalFailure() || HasFailure()) return;
  }
}

// A terminal larger than the screen, then smaller in both directions.
TEST_P(PresenterReplayTest, OtherTerminalSizes) {
  const TermCase& c = GetParam();
  std::mt19937 random(1708);
  PresenterRig rig(c.term, 30, 100, c.utf8);
  Screen screen = DrawnScreen(25);
  for (auto [rows, cols] : {std::pair{30, 100}, {20, 60}, {25, 80}, {12, 79}}) {
    if (rows != 30) rig.Resize(rows, cols);
    for (int frame = 0; frame < 40; ++frame) {
      ChangeScreen(screen, random);
      rig.PresentAndCheck(screen, std::string(c.term) + " " + std::to_string(rows) + "x" +
                                      std::to_string(cols) + " frame " + std::to_string(frame));
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

// A screen as wide as a wide terminal, narrowed and widened with it.
TEST_P(PresenterReplayTest, ScreensWiderThanEightyColumns) {
  const TermCase& c = GetParam();
  std::mt19937 random(2025);
  PresenterRig rig(c.term, 40, 120, c.utf8);
  Screen screen(40, 0x07, 120);
  screen.AllowDrawing(true);
  screen.ClearWindow();
  for (auto [rows, cols] : {std::pair{40, 120}, {25, 80}, {30, 200}, {30, 90}}) {
    if (cols != 120) {
      rig.Resize(rows, cols);
      screen.Resize(rows, cols);
    }
    for (int frame = 0; frame < 40; ++frame) {
      ChangeScreen(screen, random);
      rig.PresentAndCheck(screen, std::string(c.term) + " " + std::to_string(rows) + "x" +
                                      std::to_string(cols) + " frame " + std::to_string(frame));
      if (HasFatalFailure() || HasFailure()) return;
    }
  }
}

// A presenter looks only at the rows written since its latest frame: two
// presenters taking turns on one screen, and one shown now and then a copy
// of the screen that differs, each show every change, on a tall screen
// whose list area is mostly blank rows.
TEST(PresenterTest, EachPresenterShowsTheRowsWrittenSinceItsLatestFrame) {
  constexpr int kRows = 90;
  std::mt19937 random(27);
  PresenterRig first("xterm-256color", kRows, 80);
  PresenterRig second("xterm-256color", kRows, 80);
  Screen screen = DrawnScreen(kRows);
  for (int frame = 0; frame < 200; ++frame) {
    const std::string context = "frame " + std::to_string(frame);
    ChangeScreen(screen, random);
    if (frame % 4 == 0) {
      for (int r = kRows / 2; r <= kRows; ++r) screen.FillAt(r, 1, 80, ' ', 0x07);
    }
    if (frame % 5 == 2) {
      Screen copy = screen;
      ChangeScreen(copy, random);
      first.PresentAndCheck(copy, context + ", a copy");
    } else {
      (frame % 3 == 0 ? second : first).PresentAndCheck(screen, context);
    }
    if (HasFatalFailure() || HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterReplayTest,
                         ::testing::Values(TermCase{"xterm-256color", true},
                                           TermCase{"xterm", true}, TermCase{"linux", false},
                                           TermCase{"tmux-256color", true},
                                           TermCase{"rxvt-unicode-256color", true},
                                           TermCase{"screen", false}, TermCase{"vt100", false}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The start attribute is the terminal's own pair of colours, whatever came
// before it; black is black, and bright white keeps its black background.
TEST(PresenterTest, StartAttributeTakesTheTerminalsDefaultColours) {
  for (const char* term : {"xterm-256color", "xterm", "linux", "tmux-256color"}) {
    PresenterRig rig(term, 25, 80);
    Screen screen = DrawnScreen(25);
    screen.WriteAt(3, 1, "start colours", 0x07);
    rig.PresentAndCheck(screen, term);
    EXPECT_EQ(rig.replay().At(3, 1).Fg, -1) << term;
    EXPECT_EQ(rig.replay().At(3, 1).Bg, -1) << term;
    EXPECT_EQ(rig.replay().At(20, 1).Bg, -1) << term << ": cleared";
    // Bright, bold on eight colours, then the start attribute: on blanks,
    // right after it and in the middle of a row.
    screen.WriteAt(3, 1, "bright", 0x1F);
    screen.WriteAt(3, 7, "  plain  ", 0x07);
    screen.WriteAt(3, 16, "white", 0x0F);
    screen.WriteAt(3, 21, "  ", 0x00);
    screen.WriteAt(3, 23, "grey", 0x07);
    rig.PresentAndCheck(screen, term);
    EXPECT_EQ(rig.replay().At(3, 16).Bg, 0) << term << ": black stays black";
    EXPECT_EQ(rig.replay().At(3, 21).Bg, 0) << term;
    EXPECT_FALSE(rig.replay().At(3, 23).Bold) << term;
    screen.ClearWindow();
    rig.PresentAndCheck(screen, std::string(term) + " cleared");
  }
}

// Black on light grey, the list's bars, is the user's own pair of colours
// in reverse video: dark on a light terminal, light on a dark one.
TEST(PresenterTest, BarsAreTheTerminalsColoursInReverseVideo) {
  for (const char* term : {"xterm-256color", "xterm", "linux", "vt100"}) {
    PresenterRig rig(term, 25, 80);
    Screen screen = DrawnScreen(25);
    screen.WriteAt(1, 1, " keys", 0x70);
    screen.FillAt(1, 6, 75, ' ', 0x70);
    screen.WriteAt(3, 1, "a.txt", 0x70);
    screen.FillAt(3, 6, 75, ' ', 0x70);
    screen.WriteAt(4, 1, "b.txt", 0x07);
    screen.WriteAt(5, 1, "blue", 0x1F);
    rig.PresentAndCheck(screen, term);
    // The bar moves down a row.
    screen.FillAt(3, 1, 80, ' ', 0x07);
    screen.WriteAt(3, 1, "a.txt", 0x07);
    screen.WriteAt(4, 1, "b.txt", 0x70);
    screen.FillAt(4, 6, 75, ' ', 0x70);
    rig.PresentAndCheck(screen, std::string(term) + " bar moved");
    for (auto [row, col, reversed] : {std::tuple{1, 2, true},
                                      {1, 80, true},
                                      {4, 1, true},
                                      {4, 80, true},
                                      {3, 1, false},
                                      {3, 80, false}}) {
      EXPECT_EQ(rig.replay().At(row, col).Reverse, reversed) << term << " " << row << "," << col;
    }
    if (rig.caps().Colored()) {
      EXPECT_EQ(rig.replay().At(5, 1).Bg, 4) << term << ": other colours stay colours";
    }
    for (const std::string& frame : rig.frames()) {
      EXPECT_EQ(frame.find("47m"), std::string::npos) << term << ": no light grey background";
    }
  }
}

// The cursor's shape goes out when it changes, from what the terminal
// shows: the user's own cursor until the program sets its own.
TEST(PresenterTest, ACursorShapeIsSentOnlyWhenItChanges) {
  auto shapes = [](const std::string& bytes) {
    std::string found;
    for (std::size_t at = bytes.find(" q"); at != std::string::npos; at = bytes.find(" q", at + 1))
      found += bytes[at - 1];
    return found;
  };
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen = DrawnScreen(25);
  screen.SetCursorShape(CursorShape::kInsert);
  rig.presenter().SetUsersCursorStyle(1);  // a blinking block: the insert cursor already
  rig.presenter().Present(screen);
  EXPECT_EQ(shapes(rig.frames().back()), "");
  screen.SetCursorShape(CursorShape::kNormal);
  screen.WriteAt(3, 1, "x", 0x07);
  rig.PresentAndCheck(screen, "normal");
  EXPECT_EQ(shapes(rig.frames().back()), "3");
  screen.WriteAt(3, 1, "y", 0x07);
  rig.PresentAndCheck(screen, "normal again");
  EXPECT_EQ(shapes(rig.frames().back()), "");
  EXPECT_EQ(shapes(rig.presenter().EndingBytes(false)), "1") << "exactly the user's";
  // Stopped and continued: the terminal shows the user's cursor again.
  rig.presenter().UsersCursorBack();
  rig.replay().Feed("\x1b[1 q");
  screen.WriteAt(3, 1, "z", 0x07);
  rig.PresentAndCheck(screen, "continued");
  EXPECT_EQ(shapes(rig.frames().back()), "3");

  // Where the terminal did not tell, its reset gives the user's back.
  PresenterRig untold("xterm-256color", 25, 80);
  EXPECT_EQ(untold.presenter().EndingBytes(false).find(untold.caps()[TermCap::kSe]),
            std::string::npos)
      << "nothing changed, nothing to give back";
  untold.PresentAndCheck(screen, "untold");
  EXPECT_EQ(shapes(untold.frames().back()), "3");
  EXPECT_NE(untold.presenter().EndingBytes(false).find(untold.caps()[TermCap::kSe]),
            std::string::npos);
}

// The end of a run gives back what the program changed and no more; a
// crash, which may come in the middle of a frame, gives back everything.
TEST(PresenterTest, TheEndResetsOnlyWhatTheRunChanged) {
  const auto has = [](const std::string& bytes, const std::string& cap) {
    return !cap.empty() && bytes.find(cap) != std::string::npos;
  };
  for (const char* term : {"xterm-256color", "vt100", "linux"}) {
    PresenterRig rig(term, 25, 80);
    const bool styles = !rig.caps()[TermCap::kSs].empty();
    Screen screen = DrawnScreen(25);
    screen.WriteAt(25, 1, "coloured", 0x1E);
    rig.PresentAndCheck(screen, "coloured last");
    const std::string& sgr0 = rig.caps()[TermCap::kSgr0];
    const std::string& cnorm = rig.caps()[TermCap::kCnorm];
    EXPECT_TRUE(has(rig.presenter().EndingBytes(false, EndingMoment::kAfterLastFrame), sgr0))
        << term;
    if (!cnorm.empty()) {
      EXPECT_EQ(has(rig.presenter().EndingBytes(false, EndingMoment::kAfterLastFrame), cnorm),
                !styles)
          << term;
      EXPECT_TRUE(has(rig.presenter().EndingBytes(false, EndingMoment::kAnyMoment), cnorm)) << term;
    }
    screen.WriteAt(25, 1, "plain   ", 0x07);
    rig.PresentAndCheck(screen, "default colours last");
    EXPECT_FALSE(has(rig.presenter().EndingBytes(false, EndingMoment::kAfterLastFrame), sgr0))
        << term;
    EXPECT_TRUE(has(rig.presenter().EndingBytes(false, EndingMoment::kAnyMoment), sgr0)) << term;
  }
}

TEST(PresenterTest, NothingIsDrawnBeforeTheFirstClear) {
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen(25, 0x07);
  screen.AllowDrawing(true);
  screen.WriteAt(1, 1, "before", 0x07);
  rig.presenter().Present(screen);
  EXPECT_TRUE(rig.frames().empty());
  EXPECT_FALSE(rig.presenter().Drawn());
  screen.ClearWindow();
  screen.WriteAt(2, 1, "after", 0x1F);
  rig.PresentAndCheck(screen, "first frame");
  ASSERT_EQ(rig.frames().size(), 1u);
  EXPECT_NE(rig.frames()[0].find(rig.caps()[TermCap::kClear]), std::string::npos);
}

TEST(PresenterTest, OnlyDifferencesAreSent) {
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen = DrawnScreen(25);
  screen.WriteAt(5, 1, std::string(80, 'x'), 0x07);
  rig.PresentAndCheck(screen, "first");
  rig.presenter().Present(screen);
  EXPECT_EQ(rig.frames().size(), 1u) << "an unchanged screen sends nothing";
  screen.WriteAt(5, 40, "y", 0x07);
  rig.PresentAndCheck(screen, "one cell");
  ASSERT_EQ(rig.frames().size(), 2u);
  EXPECT_LT(rig.frames()[1].size(), 20u) << "one cell and two cursor moves";
}

TEST(PresenterTest, ResizeRedrawsEverything) {
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen = DrawnScreen(25);
  screen.WriteAt(25, 1, "bottom", 0x07);
  rig.PresentAndCheck(screen, "before");
  rig.Resize(30, 90);
  rig.PresentAndCheck(screen, "after the resize");
  EXPECT_NE(rig.frames().back().find(rig.caps()[TermCap::kClear]), std::string::npos);
}

TEST(PresenterTest, AsciiStandInsWithoutUtf8) {
  PresenterRig rig("xterm-256color", 25, 80, false);
  Screen screen = DrawnScreen(25);
  screen.WriteAt(1, 1, " \x18,\x19 \xC9\xCD\xBB caf\x82", 0x70);
  rig.PresentAndCheck(screen, "ascii");
  for (char ch : rig.frames()[0]) EXPECT_LT(static_cast<unsigned char>(ch), 0x80);
}

TEST(PresenterTest, EndingLeavesTheCursorBelowTheDrawing) {
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen = DrawnScreen(25);
  for (int row = 1; row <= 5; ++row) screen.WriteAt(row, 10, "banner", 0x1F);
  screen.MoveCursor(3, 1);
  rig.PresentAndCheck(screen, "banner");
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/true));
  EXPECT_EQ(rig.replay().CursorRow(), 6);
  EXPECT_EQ(rig.replay().CursorCol(), 1);
  EXPECT_TRUE(rig.replay().Errors().empty());

  // The cursor below the drawing counts too: the prompt goes below its
  // row, or on it when a line end has just left it at the start of a row.
  screen.MoveCursor(9, 5);
  rig.presenter().Present(screen);
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/true));
  EXPECT_EQ(rig.replay().CursorRow(), 10);
  screen.MoveCursor(9, 1);
  rig.presenter().Present(screen);
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/true));
  EXPECT_EQ(rig.replay().CursorRow(), 9);

  // Something on the bottom row: the terminal scrolls, in the default colours.
  screen.WriteAt(25, 1, "last", 0x4E);
  rig.presenter().Present(screen);
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/true));
  EXPECT_EQ(rig.replay().CursorRow(), 25);
  EXPECT_EQ(rig.replay().CursorCol(), 1);
  EXPECT_EQ(rig.replay().At(24, 1).Ch, U'l');
  EXPECT_EQ(rig.replay().At(25, 1).Bg, -1);
}

// On an alternate screen the drawing goes with it: the cursor stays, and
// the screen never scrolls (rxvt-unicode would keep the scrolled row in
// the user's history).
TEST(PresenterTest, EndingOnTheAlternateScreenLeavesTheCursorWhereItIs) {
  PresenterRig rig("xterm-256color", 25, 80);
  rig.replay().Feed("\x1b[?1049h");
  Screen screen = DrawnScreen(25);
  screen.WriteAt(25, 1, "last", 0x4E);
  screen.MoveCursor(3, 40);
  rig.PresentAndCheck(screen, "list");
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/false));
  EXPECT_EQ(rig.replay().CursorRow(), 3);
  EXPECT_EQ(rig.replay().CursorCol(), 40);
  EXPECT_EQ(rig.replay().At(25, 1).Ch, U'l');
  EXPECT_EQ(rig.replay().AlternateRowsScrolledOff(), 0);
  EXPECT_TRUE(rig.replay().Errors().empty());
}

TEST(PresenterTest, EndingBeforeDrawingDoesNotMoveTheCursor) {
  PresenterRig rig("xterm-256color", 25, 80);
  rig.replay().Feed("\x1b[7;9H");
  rig.replay().Feed(rig.presenter().EndingBytes(/*keepsDrawing=*/true));
  EXPECT_EQ(rig.replay().CursorRow(), 7);
  EXPECT_EQ(rig.replay().CursorCol(), 9);
}

// What typical frames cost. Printed for the record; only the order of
// magnitude is checked.
TEST(PresenterTest, MeasureTypicalFrames) {
  PresenterRig rig("xterm-256color", 25, 80);
  Screen screen = DrawnScreen(25);
  auto listLine = [](int listRow) {
    char line[81];
    std::snprintf(line, sizeof line, "file%04d.txt    %5d  12-31-93   2:05p Description of item %d",
                  listRow, listRow * 37, listRow);
    std::string text(line);
    text.resize(80, ' ');
    return text;
  };
  auto drawList = [&](int first, int current) {
    screen.WriteAt(1, 1,
                   " \x18,\x19,PgUp,PgDn,Ctrl-PgUp,Ctrl-PgDn to select     Esc quits    F10 saves",
                   0x70);
    screen.FillAt(1, 72, 9, ' ', 0x70);
    screen.WriteAt(2, 1, "C:\\WORK\\*.*", 0x07);
    for (int row = 3; row <= 25; ++row) {
      const int listRow = first + row - 3;
      screen.WriteAt(row, 1, listLine(listRow), listRow == current ? 0x70 : 0x07);
    }
    screen.MoveCursor(current - first + 3, 40);
  };
  auto changedCells = [&](const std::vector<Cell>& before) {
    int changed = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col)
        changed += !(before[(row - 1) * 80 + col - 1] == screen.At(row, col));
    }
    return changed;
  };
  auto snapshot = [&] {
    std::vector<Cell> cells;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) cells.push_back(screen.At(row, col));
    }
    return cells;
  };
  drawList(1, 1);
  rig.PresentAndCheck(screen, "first");
  const std::size_t first = rig.presenter().LastFrameBytes();

  struct Step {
    const char* name;
    int first, current;
  };
  std::size_t moveBytes = 0;
  for (Step step :
       {Step{"highlight move", 1, 2}, Step{"scroll by one row", 2, 24}, Step{"page", 25, 47}}) {
    std::vector<Cell> before = snapshot();
    drawList(step.first, step.current);
    const int changed = changedCells(before);
    rig.PresentAndCheck(screen, step.name);
    const std::size_t bytes = rig.presenter().LastFrameBytes();
    if (moveBytes == 0) moveBytes = bytes;
    std::printf("[ measure  ] %-18s %5zu bytes for %4d changed cells\n", step.name, bytes, changed);
  }
  rig.presenter().Invalidate();
  rig.PresentAndCheck(screen, "full redraw");
  std::printf("[ measure  ] %-18s %5zu bytes for %4d cells (first frame %zu)\n", "full redraw",
              rig.presenter().LastFrameBytes(), 25 * 80, first);
  EXPECT_LT(moveBytes * 5, rig.presenter().LastFrameBytes());
}

// A list whose window shows its rows first.. on the screen's rows 3 to 25,
// row `current` highlighted, under two header rows that never move.
void DrawList(Screen& screen, int first, int current) {
  screen.WriteAt(1, 1, std::string(80, '='), 0x70);
  screen.WriteAt(2, 1, "c:\\work\\*.*" + std::string(69, ' '), 0x07);
  for (int row = 3; row <= screen.Rows(); ++row) {
    int listRow = first + row - 3;
    std::string text = "item " + std::to_string(listRow) + " " + std::string(listRow % 40, 'x');
    text.resize(80, ' ');
    screen.WriteAt(row, 1, text, listRow == current ? 0x70 : 0x07);
  }
}

TEST(PresenterTest, ScrollingListsMoveRowsWithTheTerminalsScrollRegion) {
  for (const char* term : {"xterm-256color", "tmux-256color", "linux", "vt100"}) {
    PresenterRig rig(term, 25, 80);
    Screen screen = DrawnScreen(25);
    DrawList(screen, 1, 23);
    rig.PresentAndCheck(screen, "first");
    const struct {
      int first, current;
    } steps[] = {{2, 24}, {3, 25}, {2, 2}, {7, 29}, {4, 4}, {30, 52}, {29, 29}};
    for (const auto& step : steps) {
      DrawList(screen, step.first, step.current);
      rig.PresentAndCheck(screen, std::string(term) + " first " + std::to_string(step.first));
    }
    if (!rig.caps()[TermCap::kCsr].empty()) {
      // A scroll by one row sends a few rows' worth, not the whole window.
      DrawList(screen, 31, 53);
      rig.PresentAndCheck(screen, std::string(term) + " one more row");
      EXPECT_LT(rig.frames().back().size(), 400u) << term;
    }
  }
}

std::string Letters(int length, int seed) {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i * 7 + seed) % 26));
  return text;
}

// A frame that only the terminal's shortcut sends cheaply; its bytes must
// use that shortcut, and the terminal must show the frame.
struct ShortcutCase {
  const char* name;
  std::vector<TermCap> lacking;
  std::function<void(Screen&)> change;
  std::function<std::vector<std::string>(const TerminalCaps&)> expected;
};

// Rows first..last of the list move by `by` rows (up when positive).
void MoveListRows(Screen& screen, int first, int last, int by) {
  if (by > 0) {
    for (int row = first; row + by <= last; ++row) CopyRow(screen, row + by, row);
  } else {
    for (int row = last; row + by >= first; --row) CopyRow(screen, row + by, row);
  }
}

TEST(PresenterTest, ShortcutsOfTheTerminalShowTheSameScreen) {
  using Caps = TerminalCaps;
  using enum TermCap;
  const ShortcutCase cases[] = {
      {"erase to the row's end",
       {},
       [](Screen& s) { s.FillAt(5, 10, 71, ' ', 0x07); },
       [](const Caps& c) { return std::vector{c[kEl]}; }},
      {"erase to the row's end in a colour",
       {},
       [](Screen& s) { s.FillAt(6, 10, 71, ' ', 0x1F); },
       [](const Caps& c) { return std::vector{c[kEl]}; }},
      {"erase to the screen's end",
       {},
       [](Screen& s) {
         for (int row = 8; row <= 25; ++row) s.FillAt(row, 1, 80, ' ', 0x07);
       },
       [](const Caps& c) { return std::vector{c[kEd]}; }},
      {"erase cells",
       {},
       [](Screen& s) { s.FillAt(5, 10, 30, ' ', 0x07); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kEch], 30)}; }},
      {"repeat a character",
       {},
       [](Screen& s) { s.FillAt(5, 10, 30, '=', 0x1E); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kRep], '=', 30)}; }},
      {"insert cells",
       {},
       [](Screen& s) { s.WriteAt(5, 20, "XY" + Letters(80, 5).substr(19, 59), 0x07); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kIch], 2)}; }},
      {"delete a cell",
       {},
       [](Screen& s) { s.WriteAt(5, 20, Letters(80, 5).substr(20) + " ", 0x07); },
       [](const Caps& c) { return std::vector{c[kDch1]}; }},
      {"delete cells",
       {},
       [](Screen& s) { s.WriteAt(5, 20, Letters(80, 5).substr(22) + "   ", 0x07); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kDch], 3)}; }},
      {"rows up within the screen",
       {},
       [](Screen& s) { MoveListRows(s, 3, 20, 2); },
       [](const Caps& c) {
         return std::vector{ExpandCap(c[kDl], 2), ExpandCap(c[kIl], 2)};
       }},
      {"rows up to the bottom",
       {},
       [](Screen& s) { MoveListRows(s, 3, 25, 2); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kDl], 2)}; }},
      {"rows down to the bottom",
       {},
       [](Screen& s) { MoveListRows(s, 3, 25, -2); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kIl], 2)}; }},
      {"rows up in a region",
       {kIl, kDl},
       [](Screen& s) { MoveListRows(s, 3, 20, 2); },
       [](const Caps& c) {
         return std::vector{ExpandCap(c[kCsr], 2, 19) + ExpandCap(c[kIndn], 2)};
       }},
      {"rows down in a region",
       {kIl, kDl},
       [](Screen& s) { MoveListRows(s, 3, 20, -2); },
       [](const Caps& c) {
         return std::vector{ExpandCap(c[kCsr], 2, 19) + ExpandCap(c[kRin], 2)};
       }},
      {"a row by its number",
       {kCud, kCud1},
       [](Screen& s) { s.FillAt(20, 1, 1, 'Z', 0x07); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kVpa], 19) + "Z"}; }},
      {"a column by its number",
       {kCuf, kCuf1},
       [](Screen& s) { s.FillAt(1, 50, 1, 'Z', 0x07); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kHpa], 49) + "Z"}; }},
      {"one row up in a region",
       {kIl, kDl, kIndn},
       [](Screen& s) { MoveListRows(s, 3, 20, 1); },
       [](const Caps& c) { return std::vector{ExpandCap(c[kCup], 19, 0) + c[kInd]}; }},
  };
  for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
    for (const ShortcutCase& c : cases) {
      const std::string context = std::string(term) + ", " + c.name;
      PresenterRig rig(term, 25, 80, true, c.lacking);
      Screen screen = DrawnScreen(25);
      for (int row = 3; row <= 25; ++row) screen.WriteAt(row, 1, Letters(80, row), 0x07);
      screen.WriteAt(6, 1, Letters(80, 6), 0x1F);
      rig.PresentAndCheck(screen, context);
      c.change(screen);
      rig.PresentAndCheck(screen, context);
      // xterm has every shortcut and erases in the current colours.
      if (std::string(term) != "xterm-256color") continue;
      for (const std::string& expected : c.expected(rig.caps())) {
        EXPECT_NE(rig.frames().back().find(expected), std::string::npos)
            << context << ": " << rig.frames().back();
      }
    }
  }
}

}  // namespace
}  // namespace notix
