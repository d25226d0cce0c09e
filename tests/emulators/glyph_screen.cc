// Wide, combining and code page 437 glyphs drawn through the program's own
// terminal layer, for the "glyphs" check of tests/emulators/run: a first
// frame of glyphs, then a second that writes over halves of wide glyphs,
// moves text along a row and scrolls rows, as the list and the line editor
// do. Once the second frame is shown it writes the screen's rows, as the
// program holds them, to FILE (UTF-8, trailing blanks removed, one line a
// row), waits for a key and ends.
//
//   notix_glyph_screen FILE

#include <cstdio>
#include <fstream>
#include <string>

#include "kit/keyboard.h"
#include "kit/screen.h"
#include "term/terminal.h"

namespace {

using namespace notix;

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kBar = 0x70;
constexpr uint8_t kFrame = 0x1E;

void FirstFrame(Screen& screen) {
  screen.WriteAt(1, 1, "glyphs: first frame", kPlain);
  screen.WriteAt(2, 1, "日本語のテキスト|ｗｉｄｅ|한국어|中文", kPlain);
  screen.WriteAt(3, 1, "e\u0301 a\u0308 n\u0303 o\u0302 Ünïcödé — naïve “quotes” € –", kPlain);
  screen.WriteAt(4, 1, "╔═╗ ░▒▓ ½ ¼ é ß ±≥ ☺♥ ↑↓", kFrame);
  screen.WriteAt(5, 1, "emoji 🎉 😀 ❤ ✓ and a wide glyph at the end:", kPlain);
  screen.WriteAt(5, 78, "ab日", kPlain);  // straddles column 80: a blank there
  screen.WriteAt(6, 1, "the last two columns hold one:", kPlain);
  screen.WriteAt(6, 79, "日", kPlain);
  screen.WriteField(7, 40, 41, "日本語のテキスト € – “quotes”", kBar);
  for (int row = 8; row <= 20; ++row) {
    screen.WriteAt(row, 1, "row " + std::to_string(row) + " 日本語 e\u0301 ░ end", kPlain);
  }
}

void SecondFrame(Screen& screen) {
  screen.WriteAt(1, 1, "glyphs: second frame", kPlain);
  screen.WriteAt(2, 2, "x", kPlain);   // the right half of 日
  screen.WriteAt(2, 5, "y", kFrame);   // the left half of 語
  screen.WriteAt(2, 8, "語", kPlain);  // halves of の and テ
  // Typing into a field moves the rest of its text.
  screen.WriteField(7, 40, 41, "ab日本語のテキスト € – “quotes”", kBar);
  // The list scrolls by a row.
  for (int row = 8; row < 20; ++row) {
    screen.WriteAt(row, 1, "row " + std::to_string(row + 1) + " 日本語 e\u0301 ░ end", kPlain);
    screen.FillAt(row, 24, 57, ' ', kPlain);
  }
  screen.WriteField(20, 1, 80, "row 21 new 🎉🎉 end", kPlain);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: notix_glyph_screen FILE\n");
    return 2;
  }
  Terminal::OpenResult opened = Terminal::Open();
  if (opened.Status != Terminal::OpenStatus::kOpened) {
    std::fprintf(stderr, "notix_glyph_screen: no terminal %s\n", opened.Message.c_str());
    return 1;
  }
  Terminal& terminal = *opened.Terminal;
  Screen screen(terminal.Rows(), kPlain);
  screen.AllowDrawing(true);
  screen.ClearWindow();
  Keyboard keyboard(terminal.Keys());
  FirstFrame(screen);
  terminal.Present(screen);
  SecondFrame(screen);
  terminal.Present(screen);
  {
    std::ofstream out(argv[1]);
    for (int row = 1; row <= screen.Rows(); ++row) {
      std::string text = screen.RowText(row);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out << text << '\n';
    }
  }
  keyboard.ReadKey();
  terminal.Restore();
  return 0;
}
