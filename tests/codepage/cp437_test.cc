#include "codepage/cp437.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(Cp437Test, GraphicCharactersAndLetters) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x18, U'↑'}, {0x19, U'↓'},      {0x1A, U'→'}, {0x7F, U'⌂'},
      {0x82, U'é'}, {0x9E, U'₧'}, {0xB3, U'│'}, {0xC4, U'─'},      {0xC9, U'╔'}, {0xDA, U'┌'},
      {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}, {'A', U'A'},
  };
  for (auto [c, u] : cases) EXPECT_EQ(Cp437ToUnicode(c), u) << "character " << int(c);
}

// Every character comes back from its code point, which also shows that
// the table holds no code point twice.
TEST(Cp437Test, EveryCharacterRoundTrips) {
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(c))), c) << "character " << c;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);  // not 0x00, which also shows as a blank
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // typed for ß
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), -1);
}

TEST(Cp437Test, AsciiStandIns) {
  for (int c = 0; c < 256; ++c) {
    char a = Cp437ToAscii(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "character " << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(a, c);
    }
  }
  const std::pair<uint8_t, char> cases[] = {
      {0x18, '^'}, {0x19, 'v'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'},
      {0xDA, '+'}, {0xC5, '+'}, {0xBC, '+'}, {0x82, 'e'}, {0x8E, 'A'}, {0xA5, 'N'},
      {0xB1, '#'}, {0x00, ' '}, {0xDA, '+'}, {0xDB, '#'}, {0xDF, '#'},
  };
  for (auto [c, a] : cases) EXPECT_EQ(Cp437ToAscii(c), a) << "character " << int(c);
}

TEST(Cp437Test, DisplayForms) {
  EXPECT_EQ(Cp437ToDisplay("\x18,\x19 \xC4\xB3 caf\x82", true), "↑,↓ ─│ café");
  EXPECT_EQ(Cp437ToDisplay("\x18,\x19 \xC4\xB3 caf\x82", false), "^,v -| cafe");
  EXPECT_EQ(Cp437ToDisplay(std::string_view("\0x", 2), true), " x");
}

}  // namespace
}  // namespace notix
