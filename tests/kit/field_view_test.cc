#include "kit/field_view.h"

#include <gtest/gtest.h>

#include <string>

#include "codepage/text_columns.h"

namespace notix {
namespace {

struct ViewCase {
  const char* Name;
  std::string Text;
  int Cursor;
  int First;  // the first glyph shown before
  std::string Want;
  int WantCursorCell;
};

const std::string kFifteen = "abcdefghijklmno";

// Fields of ten cells; ◄ and ► mark text beyond the left and the right edge.
TEST(FieldViewTest, ShowsTheCursorWithMarksWhereTextIsHidden) {
  const ViewCase cases[] = {
      {"empty", "", 0, 0, "          ", 0},
      {"short, cursor at the end", "abc", 3, 0, "abc       ", 3},
      {"ten columns fill the field", "abcdefghij", 0, 0, "abcdefghij", 0},
      {"a cursor after ten columns needs a cell", "abcdefghij", 10, 0, "◄cdefghij ", 9},
      {"longer, at the start", kFifteen, 0, 0, "abcdefghi►", 0},
      {"moving right scrolls as little as it must", kFifteen, 12, 0, "◄fghijklm►", 8},
      {"at the end", kFifteen, 15, 0, "◄hijklmno ", 9},
      {"moving left within the window keeps it", kFifteen, 10, 7, "◄hijklmno ", 4},
      {"moving left past the window follows", kFifteen, 3, 7, "◄defghijk►", 1},
      {"the window stays where it was", kFifteen, 5, 3, "◄defghijk►", 3},
      {"at the start the left mark goes", kFifteen, 0, 3, "abcdefghi►", 0},
      {"a deletion at the end brings hidden text back", "abcdefghijkl", 12, 7, "◄efghijkl ", 9},
      {"a wide glyph that does not fit leaves a blank", "日本語中文字", 0, 0, "日本語中 ►", 0},
      {"wide glyphs at the end", "日本語中文字", 6, 0, "◄語中文字 ", 9},
      {"a combining mark stays with its letter", "e\u0301" + kFifteen, 0, 0, "e\u0301abcdefgh►", 0},
  };
  for (const ViewCase& c : cases) {
    const FieldView view = ViewField(c.Text, c.Cursor, c.First, 10);
    EXPECT_EQ(view.Cells, c.Want) << c.Name;
    EXPECT_EQ(TextColumns(view.Cells), 10) << c.Name;
    EXPECT_EQ(view.CursorCell, c.WantCursorCell) << c.Name;
  }
}

TEST(FieldViewTest, EveryCursorOfALongTextShowsOffTheMarks) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i % 3 == 0) ? "日" : "x";
  int first = 0;
  // Right to the end, then back to the start, a glyph at a time.
  for (int step = 0; step <= 60; ++step) {
    const int cursor = step <= 30 ? step : 60 - step;
    const FieldView view = ViewField(text, cursor, first, 10);
    const bool leftMark = view.Cells.starts_with("◄");
    const bool rightMark = view.Cells.ends_with("►");
    EXPECT_EQ(leftMark, view.First > 0) << cursor;
    EXPECT_GE(view.CursorCell, leftMark ? 1 : 0) << cursor;
    EXPECT_LE(view.CursorCell, rightMark ? 8 : 9) << cursor;
    // The window follows the cursor a glyph or two at a time, never against it.
    EXPECT_LE(std::abs(view.First - first), 2) << cursor;
    EXPECT_TRUE(step <= 30 ? view.First >= first : view.First <= first) << cursor;
    first = view.First;
  }
}

// A field that is not being edited shows what the editor would show on
// opening it, for ASCII text (taken a byte a cell) and any other alike.
TEST(FieldViewTest, FieldStartIsTheOpenedEditorsView) {
  const std::string texts[] = {"",
                               "abc",
                               "abcdefghi",
                               "abcdefghij",
                               "abcdefghijk",
                               kFifteen,
                               "tab\tand DEL\x7F",
                               "caf\xC3\xA9 au lait",
                               "e\xCC\x81tude longue"};
  for (const std::string& text : texts) {
    for (int cells : {1, 2, 9, 10, 11}) {
      EXPECT_EQ(FieldStart(text, cells), ViewField(text, 0, 0, cells).Cells)
          << text << " in " << cells << " cells";
    }
  }
}

}  // namespace
}  // namespace notix
