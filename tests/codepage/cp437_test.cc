#include "codepage/cp437.h"

#include <gtest/gtest.h>

#include <optional>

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

// UTF-8 text reaches a terminal with its controls drawn as the PC draws
// them, C1 controls and bad bytes as U+FFFD; elsewhere in ASCII.
TEST(Cp437Test, Utf8DisplayForms) {
  const std::string text = "caf\xC3\xA9 \x01\x7F \xC2\x9B[ \xE6\x97\xA5 \xFF";
  EXPECT_EQ(Utf8ToDisplay(text, true), "café ☺⌂ \uFFFD[ 日 \uFFFD");
  EXPECT_EQ(Utf8ToDisplay(text, false), "cafe o^ ?[ ? ?");
  // For text code page 437 holds, the same as its code page 437 form.
  EXPECT_EQ(Utf8ToDisplay("\xE2\x95\x94\xC3\x9F", false), Cp437ToDisplay("\xC9\xE1", false));
}

// Host names: UTF-8 text holds a code page 437 name only when every
// character is one the code page shows, exactly.
TEST(Cp437Test, Utf8TextThatCodePage437Holds) {
  const struct {
    std::string_view utf8;
    std::optional<std::string> cp437;
  } cases[] = {
      {"readme.txt", "readme.txt"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},
      {"R\xC3\xA9sum\xC3\xA9.doc", "R\x82sum\x82.doc"},
      {"na\xC3\xAFve", "na\x8Bve"},
      {"\xC3\x89T\xC3\x89", "\x90T\x90"},
      {"\xE2\x98\xBA \xE2\x94\x80\xE2\x8C\x82", "\x01 \xC4\x7F"},
      {"\xC3\x9F\xCE\xB1", "\xE1\xE0"},
      {"\xCE\xB2", std::nullopt},  // beta, typed for sharp s, is not what 0xE1 shows
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", std::nullopt},
      {"\xE2\x82\xAC", std::nullopt},
      {"tab\there", std::nullopt},  // control characters are no code page 437 characters
      {"del\x7F", std::nullopt},
      {"caf\xE9.txt", std::nullopt},  // Latin-1, no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "left over";
    const bool held = Utf8ToCp437(c.utf8, out);
    const std::string shown = testing::PrintToString(std::string(c.utf8));
    ASSERT_EQ(held, c.cp437.has_value()) << shown;
    if (!held) continue;
    EXPECT_EQ(out, *c.cp437) << shown;
    EXPECT_EQ(Cp437ToUtf8(out), c.utf8) << shown;
  }
}

TEST(Cp437Test, EveryCharacterButNulComesBackFromUtf8) {
  for (int c = 1; c < 256; ++c) {
    const std::string text(1, static_cast<char>(c));
    std::string back;
    EXPECT_TRUE(Utf8ToCp437(Cp437ToUtf8(text), back)) << "character " << c;
    EXPECT_EQ(back, text) << "character " << c;
  }
}

TEST(Cp437Test, LowerCasePartners) {
  const std::string capitals = "AZ\x80\x8E\x8F\x90\x92\x99\x9A\xA5";
  const std::string partners = "az\x87\x84\x86\x82\x91\x94\x81\xA4";
  for (std::size_t i = 0; i < capitals.size(); ++i) {
    EXPECT_EQ(Cp437LowerCase(capitals[i]), partners[i])
        << "character " << int(uint8_t(capitals[i]));
  }
  for (char c : std::string("az09.\x82\x81\xE1\xFF")) EXPECT_EQ(Cp437LowerCase(c), c);
}

}  // namespace
}  // namespace notix
