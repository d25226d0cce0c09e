#include "codepage/text_pattern_posix.h"

#include <gtest/gtest.h>

#include <string>

namespace notix {
namespace {

// The tests run in the C locale: the patterns count characters all the same.
TEST(TextPatternTest, MatchesUtf8CharactersButForCase) {
  const struct {
    std::string_view pattern;
    std::string_view text;
    bool found;
  } cases[] = {
      {"^caf.$", "Café", true},  // "." is the two bytes of é
      {"^caf..$", "Café", false},
      {"INVOICE [0-9]+", "the invoice 42", true},
      {"(draft|final) report", "Final Report", true},
      {"ÉTÉ", "été", true},
      {"οδος", "ΟΔΟΣ", true},  // final sigma, through the one folding
      {"kilo", "\u212Ailo", true},
      {"^x", "the x", false},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::unique_ptr<TextPattern> pattern = TextPattern::Compile(c.pattern, error);
    ASSERT_NE(pattern, nullptr) << c.pattern << ": " << error;
    EXPECT_EQ(pattern->FoundIn(c.text), c.found) << c.pattern << " in " << c.text;
  }
}

TEST(TextPatternTest, AMalformedPatternSaysWhatIsWrong) {
  const std::string_view malformed_patterns[] = {"(unclosed", "[a-", "a{2,1}", {"a\0b", 3}};
  for (std::string_view malformed : malformed_patterns) {
    std::string error;
    EXPECT_EQ(TextPattern::Compile(malformed, error), nullptr) << malformed;
    EXPECT_FALSE(error.empty()) << malformed;
  }
}

}  // namespace
}  // namespace notix
