#include "kit/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/ending_text.h"

namespace notix {
namespace {

// A screen that draws, as it does on a terminal after the first clear.
Screen DrawingScreen(int rows = 25, uint8_t attr = 0x07) {
  Screen screen(rows, attr);
  screen.AllowDrawing(true);
  screen.ClearWindow();
  return screen;
}

std::string Cells(const Screen& screen, int row, int col, int count) {
  return screen.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                    static_cast<std::size_t>(count));
}

TEST(ScreenTest, WritesInsideTheWindowInTheTextColour) {
  Screen screen = DrawingScreen();
  screen.SetWindow(3, 11, 5, 20);
  screen.SetTextAttr(0x1E);
  screen.ClearWindow();
  // The clear covers the window only.
  EXPECT_EQ(screen.At(3, 10).Attr, 0x07);
  EXPECT_EQ(screen.At(3, 11).Attr, 0x1E);
  EXPECT_EQ(screen.At(5, 20).Attr, 0x1E);
  EXPECT_EQ(screen.At(6, 20).Attr, 0x07);

  screen.MoveCursor(4, 13);
  screen.Write("ab");
  EXPECT_EQ(Cells(screen, 4, 13, 2), "ab");
  EXPECT_EQ(screen.At(4, 13).Attr, 0x1E);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 15);

  // Off the screen, a move is ignored.
  screen.MoveCursor(26, 1);
  screen.MoveCursor(4, 81);
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 15);
}

TEST(ScreenTest, WrapsAtTheWindowsRightEdge) {
  Screen screen = DrawingScreen();
  screen.SetWindow(3, 11, 5, 20);
  screen.Write("0123456789AB");
  EXPECT_EQ(Cells(screen, 3, 11, 10), "0123456789");
  EXPECT_EQ(Cells(screen, 4, 11, 3), "AB ");
  EXPECT_EQ(screen.At(3, 21).Ch, ' ');  // nothing beyond the edge
  EXPECT_EQ(screen.CursorColumn(), 13);
  EXPECT_EQ(screen.CursorRow(), 4);
}

TEST(ScreenTest, ScrollsOnlyWhenALineEndFallsOnTheLastRow) {
  Screen screen = DrawingScreen();
  screen.SetWindow(1, 1, 7, 80);
  for (int i = 1; i <= 6; ++i) screen.WriteLine("line " + std::to_string(i));
  EXPECT_EQ(Cells(screen, 1, 1, 6), "line 1");  // six lines in seven rows: no scroll
  EXPECT_EQ(Cells(screen, 6, 1, 6), "line 6");
  EXPECT_EQ(screen.CursorRow(), 7);

  screen.WriteLine("line 7");
  EXPECT_EQ(Cells(screen, 1, 1, 6), "line 2");
  EXPECT_EQ(Cells(screen, 6, 1, 6), "line 7");
  EXPECT_EQ(Cells(screen, 7, 1, 6), "      ");
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(Cells(screen, 8, 1, 6), "      ");  // below the window, untouched
}

TEST(ScreenTest, ACharacterInTheLastCellOfTheWindowScrollsIt) {
  Screen screen = DrawingScreen();
  screen.SetWindow(1, 1, 2, 10);
  screen.Write(std::string(10, 'a') + std::string(10, 'b'));
  EXPECT_EQ(Cells(screen, 1, 1, 10), "bbbbbbbbbb");
  EXPECT_EQ(Cells(screen, 2, 1, 10), "          ");
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(ScreenTest, TextGoesToThePlainSinkUntilTheFirstClear) {
  Screen screen(25, 0x07);
  std::string sunk;
  screen.SetPlainSink([&](std::string_view text) { sunk += text; });
  screen.AllowDrawing(true);

  screen.WriteLine("Directory not found");
  EXPECT_EQ(sunk, "Directory not found\n");
  EXPECT_EQ(Cells(screen, 1, 1, 9), "         ");
  EXPECT_FALSE(screen.Drawing());

  screen.ClearWindow();
  screen.WriteLine("banner");
  EXPECT_EQ(sunk, "Directory not found\n");
  EXPECT_EQ(Cells(screen, 1, 1, 6), "banner");
}

TEST(ScreenTest, WithoutATerminalNothingIsEverDrawn) {
  Screen screen(25, 0x07);
  std::string sunk;
  screen.SetPlainSink([&](std::string_view text) { sunk += text; });
  screen.ClearWindow();
  screen.Write("x");
  EXPECT_EQ(sunk, "x");
  EXPECT_FALSE(screen.Drawing());
  EXPECT_EQ(screen.At(1, 1).Ch, ' ');
}

TEST(ScreenTest, WriteAtCutsAtColumn80AndLeavesTheCursor) {
  Screen screen = DrawingScreen();
  screen.WriteAt(2, 78, "abcdef", 0x70);
  EXPECT_EQ(Cells(screen, 2, 78, 3), "abc");
  EXPECT_EQ(Cells(screen, 3, 1, 3), "   ");
  EXPECT_EQ(screen.At(2, 80).Attr, 0x70);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);

  screen.MoveCursor(2, 40);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 40);
}

// Columns `first` to `last` of a row, one glyph a column, "|" for the
// right half of a wide glyph, so that a test sees where each glyph stands.
std::string Columns(const Screen& screen, int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; ++col) {
    const Cell& cell = screen.At(row, col);
    if (cell.Columns == 0) text += "|";
    AppendCellText(text, cell);
  }
  return text;
}

// A screen whose first two rows are dots, to show what a write leaves.
Screen DottedScreen() {
  Screen screen = DrawingScreen();
  for (int row : {1, 2}) screen.FillAt(row, 1, 80, '.', 0x07);
  return screen;
}

// Wide glyphs take two cells and are never drawn past the end of what they
// are written into: a wide glyph that would straddle it is a blank.
TEST(ScreenTest, WideGlyphsStayWithinWhatTheyAreWrittenInto) {
  const struct {
    const char* Name;
    std::function<void(Screen&)> Write;
    int First;
    std::string Want;  // row 1 from column First, then row 2 from column 1
    std::string WantNextRow = "........";
  } cases[] = {
      {"two cells each", [](Screen& s) { s.WriteAt(1, 1, "日本x", 0x07); }, 1, "日|本|x..."},
      {"cut at the given column",
       [](Screen& s) { EXPECT_EQ(s.WriteAt(1, 1, "ab日c", 0x07, 3), 4); }, 1, "ab ....."},
      {"straddling column 80", [](Screen& s) { s.WriteAt(1, 78, "ab日", 0x07); }, 77, ".ab "},
      {"ending at column 80", [](Screen& s) { s.WriteAt(1, 77, "ab日", 0x07); }, 73, "....ab日|"},
      {"a field fills its columns", [](Screen& s) { s.WriteField(1, 2, 5, "日本語", 0x70); }, 1,
       ".日|本| .."},
      {"a field of even width", [](Screen& s) { s.WriteField(1, 2, 4, "x日本", 0x70); }, 1,
       ".x日| ..."},
      {"flowing text wraps a wide glyph whole at the window's edge",
       [](Screen& s) {
         s.SetWindow(1, 1, 2, 5);
         s.Write("abcd日e");
       },
       1, "abcd ...", "日|e....."},
  };
  for (const auto& c : cases) {
    Screen screen = DottedScreen();
    c.Write(screen);
    EXPECT_EQ(Columns(screen, 1, c.First, c.First + 7 > 80 ? 80 : c.First + 7), c.Want) << c.Name;
    EXPECT_EQ(Columns(screen, 2, 1, 8), c.WantNextRow) << c.Name;
  }
}

// Writing over either half of a wide glyph leaves a blank in its other
// half, in the glyph's own colours.
TEST(ScreenTest, OverwritingHalfAWideGlyphBlanksTheOtherHalf) {
  const struct {
    const char* Name;
    std::function<void(Screen&)> Write;
    std::string Want;  // columns 1 to 6, which held 日本 then dots
  } cases[] = {
      {"its left half", [](Screen& s) { s.WriteAt(1, 3, "x", 0x07); }, "日|x .."},
      {"its right half", [](Screen& s) { s.WriteAt(1, 2, "x", 0x07); }, " x本|.."},
      {"halves of two", [](Screen& s) { s.WriteAt(1, 2, "語", 0x07); }, " 語| .."},
      {"a fill", [](Screen& s) { s.FillAt(1, 4, 2, '-', 0x07); }, "日| --."},
      {"a fill of a wide character", [](Screen& s) { s.FillAt(1, 2, 2, U'語', 0x07); }, " ?? .."},
      {"the window's edge as it scrolls",
       [](Screen& s) {
         s.WriteAt(2, 1, "a日本", 0x07);
         s.SetWindow(1, 2, 2, 4);
         s.MoveCursor(2, 2);
         s.LineEnd();  // row 2 moves up within columns 2 to 4
       },
       " 日| .."},
  };
  for (const auto& c : cases) {
    Screen screen = DottedScreen();
    screen.WriteAt(1, 1, "日本", 0x1E);
    c.Write(screen);
    EXPECT_EQ(Columns(screen, 1, 1, 6), c.Want) << c.Name;
    for (int col = 1; col <= 6; ++col) {
      const Cell& cell = screen.At(1, col);
      if (cell.Columns == 0) {
        EXPECT_EQ(screen.At(1, col - 1).Columns, 2) << c.Name << " " << col;
      }
      if (cell.Columns == 2) {
        EXPECT_EQ(screen.At(1, col + 1).Columns, 0) << c.Name << " " << col;
      }
    }
  }
  Screen screen = DottedScreen();
  screen.WriteAt(1, 1, "日", 0x1E);
  screen.WriteAt(1, 1, "x", 0x07);
  EXPECT_EQ(screen.At(1, 2), (Cell{U' ', 0x1E}));
}

// A combining mark stays in its base's cell, controls show as glyphs, and
// what no terminal should get raw never reaches a cell.
TEST(ScreenTest, GlyphsOfCombiningMarksControlsAndBrokenText) {
  const struct {
    const char* Name;
    std::string Text;
    std::string Want;  // columns 1 to 4
  } cases[] = {
      {"a combining mark joins its base", "e\u0301x", "e\u0301x.."},
      {"marks beyond four are not shown", "a\u0301\u0302\u0303\u0304\u0305\u0306b",
       "a\u0301\u0302\u0303\u0304b.."},
      {"a mark with nothing to join shows nowhere", "\u0301ab", "ab.."},
      {"a wide glyph keeps its variation selector", "日\uFE0Fx", "日\uFE0F|x."},
      {"controls show as the PC draws them", std::string("\x01\x7f\0x", 4), "☺⌂ x"},
      {"C1 controls and bytes that are no UTF-8, each", "\u0085\xff\xe2\x82", "����"},
      {"bidirectional controls are left out", "a\u202Eb\u2067c", "abc."},
  };
  for (const auto& c : cases) {
    Screen screen = DottedScreen();
    screen.WriteAt(1, 1, c.Text, 0x07);
    EXPECT_EQ(Columns(screen, 1, 1, 4), c.Want) << c.Name;
  }
}

TEST(ScreenTest, ResizingKeepsTheRowsThatStayAndTheWindowAtTheBottom) {
  Screen screen = DrawingScreen(25);
  screen.WriteAt(2, 1, "header", 0x70);
  screen.WriteAt(25, 1, "last", 0x70);
  screen.SetWindow(3, 1, 25, 80);
  screen.MoveCursor(25, 40);

  screen.Resize(12, 80);
  EXPECT_EQ(screen.Rows(), 12);
  EXPECT_EQ(Cells(screen, 2, 1, 6), "header");
  EXPECT_EQ(screen.CurrentWindow().Bottom, 12);
  EXPECT_EQ(screen.CursorRow(), 12);

  screen.Resize(40, 80);
  EXPECT_EQ(Cells(screen, 25, 1, 4), "    ");  // gone for good, blank again
  EXPECT_EQ(screen.At(40, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.CurrentWindow().Bottom, 40);

  screen.SetWindow(3, 1, 20, 80);
  screen.Resize(30, 80);
  EXPECT_EQ(screen.CurrentWindow().Bottom, 20) << "a window above the bottom stays";
}

// A wider terminal makes a wider screen, never one below 80 columns; the
// cells kept stay, a wide glyph the new edge splits is a blank, and a
// window that reached the right edge still does.
TEST(ScreenTest, ResizingTakesTheTerminalsWidth) {
  Screen screen = DrawingScreen(25);
  EXPECT_EQ(screen.Columns(), 80);
  screen.WriteAt(3, 1, "kept", 0x70);
  screen.Resize(25, 120);
  EXPECT_EQ(screen.Columns(), 120);
  EXPECT_EQ(Cells(screen, 3, 1, 4), "kept");
  EXPECT_EQ(screen.CurrentWindow().Right, 120);
  EXPECT_EQ(screen.WriteAt(4, 100, "日本語abcdefghijklmnopqrstuvwxyz", 0x07), 121);
  EXPECT_EQ(screen.At(4, 120).Ch, U'o');
  screen.WriteAt(5, 80, "日本", 0x07);  // a wide glyph across columns 80 and 81
  screen.Resize(25, 60);
  EXPECT_EQ(screen.Columns(), 80);
  EXPECT_EQ(screen.At(5, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(Cells(screen, 3, 1, 4), "kept");
  EXPECT_EQ(screen.CurrentWindow().Right, 80);
}

TEST(ScreenTest, AnEndingThatClearsTheScreenIsAPageOfItsOwn) {
  Screen screen = DrawingScreen();
  screen.WriteAt(5, 1, "the list", 0x07);
  screen.BeginEnding();
  screen.ClearWindow();
  EXPECT_TRUE(screen.EndingPage());
  screen.FillAt(1, 1, 3, U'═', 0x13);  // coloured cells count, trailing blanks do not
  screen.SetWindow(2, 2, 8, 30);
  screen.WriteLine("body");
  screen.WriteLine("");
  std::vector<std::vector<Cell>> lines = screen.EndingLines();
  ASSERT_EQ(lines.size(), 3u);  // down to the last row written, not the cursor's
  EXPECT_EQ(lines[0], (std::vector<Cell>(3, Cell{U'═', 0x13})));
  EXPECT_EQ(EndingText(screen), (std::vector<std::string>{"═══", " body", ""}));
}

TEST(ScreenTest, AnEndingPageKeepsWhatScrollsOffItsTop) {
  // Fourteen lines on a twelve-row screen, the last one empty, as the usage
  // text is; nothing was drawn before, and nothing goes to the plain sink.
  Screen screen(12, 0x07);
  std::string sunk;
  screen.SetPlainSink([&](std::string_view text) { sunk += text; });
  screen.AllowDrawing(true);
  screen.BeginEnding();
  screen.ClearWindow();
  EXPECT_FALSE(screen.Drawing()) << "the terminal is never taken over";
  std::vector<std::string> want;
  for (int i = 1; i <= 13; ++i) want.push_back("line " + std::to_string(i));
  want.push_back("");
  for (const std::string& line : want) screen.WriteLine(line);
  EXPECT_EQ(EndingText(screen), want);
  EXPECT_EQ(sunk, "");
}

TEST(ScreenTest, AnEndingWithoutAClearKeepsTheLinesWrittenOntoTheDrawnScreen) {
  Screen screen = DrawingScreen();
  screen.SetWindow(3, 1, 25, 80);
  screen.MoveCursor(3, 41);
  screen.BeginEnding();
  screen.Write("NOTIX");
  screen.WriteLine(": Cannot accept more than 1024 files.");  // wraps on the screen
  EXPECT_EQ(Cells(screen, 3, 41, 5), "NOTIX");
  EXPECT_EQ(Cells(screen, 4, 1, 2), "s.");
  EXPECT_EQ(EndingText(screen),
            (std::vector<std::string>{"NOTIX: Cannot accept more than 1024 files."}));
}

TEST(ScreenTest, AnEndingBeforeAnyDrawingGoesToThePlainSink) {
  Screen screen(25, 0x07);
  std::string sunk;
  screen.SetPlainSink([&](std::string_view text) { sunk += text; });
  screen.AllowDrawing(true);
  screen.BeginEnding();
  screen.WriteLine("NOTIX: File(s) not found - c:\\work\\*.xyz");
  EXPECT_EQ(sunk, "NOTIX: File(s) not found - c:\\work\\*.xyz\n");
  EXPECT_TRUE(screen.EndingLines().empty());
  EXPECT_FALSE(screen.Drawing());
}

}  // namespace
}  // namespace notix
