#include "codepage/text_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notix {
namespace {

TEST(TextColumnsTest, CharacterWidths) {
  const struct {
    char32_t cp;
    int columns;
  } cases[] = {
      {U'A', 1},
      {0x00, 1},  // controls show as one-column glyphs
      {0x1B, 1},
      {0x7F, 1},
      {0x85, 1},
      {U'é', 1},
      {0xAD, 1},   // a soft hyphen shows as a hyphen
      {0x2FF, 1},  // the last code point answered without the table
      {0x300, 0},  // combining grave accent, the table's first entry
      {0x36F, 0},
      {0x370, 1},
      {0x200B, 0},   // zero width space
      {0x200D, 0},   // zero width joiner
      {0xFE0F, 0},   // variation selector 16
      {0xE01EF, 0},  // the last variation selector, the table's last entry
      {0xE01F0, 1},
      {0x0903, 1},  // a spacing mark (Devanagari visarga) takes its column
      {0x0600, 1},  // Arabic number sign: a format character that is drawn
      {0x3099, 0},  // a combining mark that East Asian width calls Wide
      {U'日', 2},
      {U'Ａ', 2},
      {0x3000, 2},  // ideographic space
      {U'한', 2},
      {0x1112, 2},  // a conjoining Hangul initial,
      {0x1161, 0},  // vowel
      {0x11AB, 0},  // and final
      {U'🎉', 2},
      {U'👍', 2},
      {0x1F3FD, 2},  // a skin-tone modifier is a wide character of its
                     // own
      {0x1F1EF, 1},  // a regional indicator
      {0x1F1FF, 1},
      {0x1F200, 2},
      {U'❤', 1},  // text presentation by default
      {0x2028, 1},
      {0xE000, 1},   // private use
      {0x3FFFD, 2},  // unassigned, in a plane whose code points default to Wide
      {0x10FFFF, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharColumns(c.cp), c.columns) << std::hex << "U+" << static_cast<long>(c.cp);
  }
}

// The length of each glyph of `utf8` in turn.
std::vector<std::size_t> GlyphLengths(std::string_view utf8) {
  std::vector<std::size_t> lengths;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Glyph glyph = NextGlyph(utf8, pos);
    if (glyph.length == 0) {
      ADD_FAILURE() << "an empty glyph";
      break;
    }
    lengths.push_back(glyph.length);
    pos += glyph.length;
  }
  return lengths;
}

int GlyphColumns(std::string_view utf8) {
  int columns = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Glyph glyph = NextGlyph(utf8, pos);
    if (glyph.length == 0) break;
    columns += glyph.columns;
    pos += glyph.length;
  }
  return columns;
}

TEST(TextColumnsTest, TextWidthsAndGlyphs) {
  const struct {
    std::string_view text;
    int columns;
    std::vector<std::size_t> glyphs;
  } cases[] = {
      {"", 0, {}},
      {"DESCRIPT.ION", 12, std::vector<std::size_t>(12, 1)},
      {"café", 4, {1, 1, 1, 2}},
      {"cafe\u0301", 4, {1, 1, 1, 3}},  // the accent stays with its letter
      {"e\u0301\u0327", 1, {5}},        // two marks on one letter
      {"日本語", 6, {3, 3, 3}},
      {"Ａ", 2, {3}},
      {"🎉", 2, {4}},
      {"👍🏽", 4, {4, 4}},
      {"🇯🇵", 2, {4, 4}},
      {"❤️", 1, {6}},
      {"\u1112\u1161\u11AB", 2, {9}},  // 한 spelled in jamo: one syllable
      {"a\u200Bb", 2, {4, 1}},
      {"\u0301a", 1, {2, 1}},  // a mark with nothing before it is a glyph of no column
      {"\t\x7F\u0085", 3, {1, 1, 2}},
      {"a\xFF"
       "b",
       3,
       {1, 1, 1}},              // a bad byte is one stand-in
      {"\xE6\x97", 2, {1, 1}},  // a character cut short: two bad bytes
      {"\xFF\u0301", 1, {3}},   // a mark joins a stand-in too
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(TextColumns(c.text), c.columns) << shown;
    EXPECT_EQ(GlyphColumns(c.text), c.columns) << shown;
    EXPECT_EQ(GlyphLengths(c.text), c.glyphs) << shown;
  }
}

TEST(TextColumnsTest, CutsOnlyBetweenGlyphs) {
  const struct {
    std::string_view text;
    int columns;
    std::string_view kept;
  } cases[] = {
      {"日本語", 3, "日"},  // not half of 本
      {"日本語", 4, "日本"},
      {"日本語", 6, "日本語"},
      {"日本語", 1, ""},
      {"日本語", 0, ""},
      {"cafe\u0301!", 4, "cafe\u0301"},  // the accent is not left behind
      {"cafe\u0301!", 3, "caf"},
      {"a👍🏽", 3, "a👍"},
      {"a\u200Bb", 1, "a\u200B"},
      {"\u0301a", 0, "\u0301"},
      {"\u0301a", -1, ""},
      {"ab\xFF", 2, "ab"},
      {"ab\xFF", 3, "ab\xFF"},
      {"", 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.substr(0, BytesWithinColumns(c.text, c.columns)), c.kept)
        << testing::PrintToString(std::string(c.text)) << " in " << c.columns << " columns";
  }
}

}  // namespace
}  // namespace notix
