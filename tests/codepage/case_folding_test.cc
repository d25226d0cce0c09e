#include "codepage/case_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notix {
namespace {

TEST(CaseFoldingTest, FoldsEachCharacterToOne) {
  const struct {
    char32_t cp;
    char32_t folded;
  } cases[] = {
      // clang-format off
      {U'A', U'a'}, {U'Z', U'z'}, {U'z', U'z'}, {U'@', U'@'}, {U'[', U'['},
      {U'É', U'é'}, {U'Ж', U'ж'}, {U'Ё', U'ё'}, {U'Ω', U'ω'}, {U'Ａ', U'ａ'},
      {U'Σ', U'σ'}, {U'σ', U'σ'}, {U'ς', U'σ'},  // final sigma
      {U'ß', U'ß'},                              // simple folding keeps it
      {U'ẞ', U'ß'},
      {U'İ', U'İ'}, {U'ı', U'ı'},                // folded only by full or Turkish rules
      {0x212A, U'k'},                            // Kelvin sign
      {0x2126, 0x3C9},                           // ohm sign
      {0xB5, 0x3BC},                             // micro sign
      {U'ǅ', U'ǆ'},                              // title case
      {U'𐐀', U'𐐨'},                              // Deseret, beyond the BMP
      {U'日', U'日'}, {0x10FFFF, 0x10FFFF},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldCase(c.cp), c.folded) << std::hex << "U+" << static_cast<long>(c.cp);
  }
}

TEST(CaseFoldingTest, EqualOnlyWhenEachCharacterFoldsAlike) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"TODO.TXT", "todo.txt", true},
      {"Ünïcödé", "ÜNÏCÖDÉ", true},
      {"ΣΑΣ", "σας", true},
      {"KELVIN", "\u212Aelvin", true},
      {"Straße", "STRASSE", false},  // not without full folding
      {"İstanbul", "istanbul", false},
      {"é", "e\u0301", false},   // no normalization
      {"\xE9", "é", false},      // a bad byte is not the character of its value
      {"a\x80", "A\x80", true},  // bad bytes compare as themselves
      {"a\x80", "a\x81", false},
      {"todo", "todo.txt", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.a)) + " and " +
                              testing::PrintToString(std::string(c.b));
    EXPECT_EQ(CompareFolded(c.a, c.b) == 0, c.equal) << shown;
    EXPECT_EQ(CompareFolded(c.a, c.b), -CompareFolded(c.b, c.a)) << shown;
    EXPECT_EQ(FoldedText(c.a) == FoldedText(c.b), c.equal) << shown;
  }
}

TEST(CaseFoldingTest, WildcardsMatchFoldedText) {
  const struct {
    std::string_view text;
    std::string_view pattern;
    bool matches;
  } cases[] = {
      {"TODO.TXT", "todo.txt", true},
      {"todo.txt", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a*c", true},
      {"abcbc", "a*bc", true},  // a second try for the star
      {"ab", "a*b*c", false},
      {"日本語", "?本?", true},  // characters, not bytes
      {"ΣΑΣ", "σ?ς", true},
      {"a\x80", "A?", true},  // a bad byte is one
      {"Kelvin", "\u212A*", true},
      {"x.tar.gz", "*.gz", true},
      {"x.gz.txt", "*.gz", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesFolded(c.text, c.pattern), c.matches)
        << testing::PrintToString(std::string(c.text)) << " against "
        << testing::PrintToString(std::string(c.pattern));
  }
}

// Every name in order; each pair is compared both ways, so the order is
// shown to be total and the same whichever side a name is on.
TEST(CaseFoldingTest, NamesSortFoldedThenByBytes) {
  const std::vector<std::string> sorted = {
      // clang-format off
      "", "a", "ab", "apple",
      "a\x80", "a\xFF",             // bad bytes after every character
      "K", "k", "\u212A",           // the Kelvin sign: its first byte is above every ASCII one
      "TODO.TXT", "todo.txt",       // case twins next to each other, upper case first
      "Zebra", "é", "Ünïcödé", "日本語",
      "\xC3",                       // a character cut short, after every character
      // clang-format on
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      const int expected = (i > j) - (i < j);
      EXPECT_EQ(CompareNames(sorted[i], sorted[j]), expected)
          << testing::PrintToString(sorted[i]) << " and " << testing::PrintToString(sorted[j]);
    }
  }
}

// A search holds what the comparison calls equal, wherever it stands in
// the text, and nothing it calls different.
TEST(CaseFoldingTest, TextHoldsWhatFoldsAlike) {
  const struct {
    std::string_view text;
    std::string_view searched;
    bool held;
  } cases[] = {
      {"Quarterly INVOICE", "invoice", true},
      {"Rechnung für Ärzte", "FÜR ÄRZTE", true},
      {"ΣΥΝΑΝΤΗΣΗ", "συνάντηση", false},  // accents are no case
      {"ΟΔΟΣ", "οδος", true},             // final sigma folds as sigma
      {"5 Kilo", "5 kilo", true},         // the Kelvin sign
      {"Straße", "STRASSE", false},       // not without full folding
      {"日本語のメモ", "メモ", true},
      {"short", "shorter", false},
      {"any text", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoldsFolded(c.text, FoldedText(c.searched)), c.held)
        << testing::PrintToString(std::string(c.text)) << " and "
        << testing::PrintToString(std::string(c.searched));
  }
}

}  // namespace
}  // namespace notix
