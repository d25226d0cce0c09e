// What the ending leaves on the user's screen, replayed through the small
// terminal: the colours as the user sees them, and nothing coloured left
// behind for the shell.

#include "term/inline_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "term/terminal_replay.h"
#include "term/terminfo.h"

namespace notix {
namespace {

using replay::ReplayTerminal;

TerminalCaps CapsOf(const char* term) {
  int fd = open("/dev/null", O_WRONLY);
  EXPECT_TRUE(SetUpTerminfo(term, fd)) << term;
  close(fd);
  return LoadTerminalCaps();
}

// The cells the screen makes of the UTF-8 `text`.
std::vector<Cell> Cells(std::string_view text, uint8_t attr) {
  Screen screen(1, 0x07);
  const int end = screen.WriteAt(1, 1, text, attr);
  return std::vector<Cell>(screen.RowCells(1), screen.RowCells(1) + (end - 1));
}

std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(InlineTextTest, ColoursAsTheyAreAndTheStartAttributeInTheTerminalsOwn) {
  // A banner's top row (frame, title, frame) with text after it in the start
  // attribute, an empty line, and a message in the start attribute.
  const std::vector<std::vector<Cell>> lines = {
      Cells("╔═", 0x13) + Cells(" NOTIX ", 0x3F) + Cells("╗", 0x13) + Cells(" x", 0x07),
      {},
      Cells("NOTIX: Disk write-protected", 0x07),
  };
  const struct {
    const char* term;
    int frameFg, frameBg, titleFg, titleBg;
    bool titleBold;
  } cases[] = {
      {"xterm-256color", 6, 4, 15, 6, false},
      {"xterm", 6, 4, 7, 6, true},  // eight colours: bright is bold
      {"vt100", -1, -1, -1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = CapsOf(c.term);
    const std::string bytes = InlineText(lines, caps, true, false, 0x07);
    ReplayTerminal replay(10, 80);
    replay.Feed(bytes);
    replay.Feed("$");  // the shell's prompt, after the ending
    ASSERT_TRUE(replay.Errors().empty()) << replay.Errors()[0];

    EXPECT_EQ(replay.At(1, 1).Ch, U'\u2554');
    EXPECT_EQ(replay.At(1, 1).Fg, c.frameFg);
    EXPECT_EQ(replay.At(1, 1).Bg, c.frameBg);
    EXPECT_EQ(replay.At(1, 4).Ch, U'N');
    EXPECT_EQ(replay.At(1, 4).Fg, c.titleFg);
    EXPECT_EQ(replay.At(1, 4).Bg, c.titleBg);
    EXPECT_EQ(replay.At(1, 4).Bold, c.titleBold);
    EXPECT_EQ(replay.At(1, 12).Ch, U'x');
    for (auto [row, col] : {std::pair{1, 12}, {3, 1}, {4, 1}}) {
      EXPECT_EQ(replay.At(row, col).Fg, -1) << row << "," << col;
      EXPECT_EQ(replay.At(row, col).Bg, -1) << row << "," << col;
      EXPECT_FALSE(replay.At(row, col).Bold) << row << "," << col;
    }
    EXPECT_EQ(replay.At(3, 6).Ch, U':');
    EXPECT_EQ(replay.At(4, 1).Ch, U'$') << "the prompt on the line after the ending";
    EXPECT_EQ(bytes.find("37;40"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[37m\x1b[40m"), std::string::npos);
  }
}

// Black on light grey is the user's own colours in reverse video, as the
// list shows its bars.
TEST(InlineTextTest, TheStartAttributesReverseIsReverseVideo) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    ReplayTerminal replay(3, 80);
    replay.Feed(
        InlineText({Cells("bar", 0x70) + Cells(" x", 0x07)}, CapsOf(term), true, false, 0x07));
    EXPECT_TRUE(replay.At(1, 1).Reverse) << term;
    EXPECT_EQ(replay.At(1, 1).Fg, -1) << term;
    EXPECT_EQ(replay.At(1, 1).Bg, -1) << term;
    EXPECT_FALSE(replay.At(1, 5).Reverse) << term;
  }
}

// A wide glyph goes out once (two stand-ins without UTF-8), a combining
// mark with its base.
TEST(InlineTextTest, WideAndCombiningGlyphsWithAndWithoutUtf8) {
  const std::vector<Cell> line = Cells("╔é日e\u0301€x", 0x07);
  const struct {
    bool utf8;
    std::u32string want;  // column by column; 0 for the right half of a wide glyph
  } cases[] = {
      {true, {U'╔', U'é', U'日', 0, U'e', U'€', U'x'}},
      {false, U"+e??e?x"},
  };
  for (const auto& c : cases) {
    ReplayTerminal replay(3, 80);
    replay.Feed(InlineText({line}, CapsOf("xterm-256color"), c.utf8, false, 0x07));
    ASSERT_TRUE(replay.Errors().empty()) << replay.Errors()[0];
    for (std::size_t col = 1; col <= c.want.size(); ++col) {
      EXPECT_EQ(replay.At(1, static_cast<int>(col)).Ch, c.want[col - 1]) << c.utf8 << " " << col;
    }
    EXPECT_EQ(replay.At(1, 5).Joined, c.utf8 ? U"\u0301" : U"") << c.utf8;
    EXPECT_EQ(replay.CursorRow(), 2);
    EXPECT_EQ(replay.CursorCol(), 1);
  }
}

}  // namespace
}  // namespace notix
