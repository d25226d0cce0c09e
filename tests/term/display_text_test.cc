#include "term/display_text.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

// What reaches a terminal of plain text (messages before the list draws,
// the pipe listing): glyphs as the screen shows them, in UTF-8 or in ASCII
// stand-ins, and never a raw control character.
TEST(DisplayTextTest, GlyphsAsTheScreenShowsThem) {
  const struct {
    std::string Text;
    std::string Utf8;
    std::string Ascii;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"café ½ ╔═╗ ↑", "café ½ ╔═╗ ↑", "cafe / +-+ ^"},
      {"€ “x” 日本", "€ “x” 日本", "? ?x? ????"},  // a wide character two stand-ins
      {"e\u0301!", "e\u0301!", "e!"},
      {std::string("\x01\x1b\x7f\0", 4) + "\u0085\xff", "☺←⌂ ��", "o<^ ??"},
      {"\u0301a\u202Eb", "ab", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayText(c.Text, true), c.Utf8) << c.Text;
    EXPECT_EQ(DisplayText(c.Text, false), c.Ascii) << c.Text;
  }
}

}  // namespace
}  // namespace notix
