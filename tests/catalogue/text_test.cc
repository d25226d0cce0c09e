#include "catalogue/text.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(TextTest, SubTextCountsFromOneAndIsEmptyBeyondTheEnd) {
  EXPECT_EQ(SubText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(SubText("abc", 4, 3), "");
  EXPECT_EQ(SubText("abc", 3, 40), "c");
}

// Lengths and positions are screen columns: an accented letter is one, a
// CJK character two, a combining mark none; nothing is cut within one.
TEST(TextTest, LengthsAndPositionsCountColumns) {
  EXPECT_EQ(Cut("caf\xC3\xA9s", 4), "caf\xC3\xA9");
  EXPECT_EQ(Cut("\xE6\x97\xA5\xE6\x9C\xAC", 3), "\xE6\x97\xA5");  // 日 of 日本
  EXPECT_EQ(Cut("e\xCC\x81x", 1), "e\xCC\x81");                   // é as e and its accent
  EXPECT_EQ(SubText("ab\xE6\x97\xA5\xE6\x9C\xAC", 3, 2), "\xE6\x97\xA5");
  EXPECT_EQ(SubText("\xC3\xA9t\xC3\xA9 x", 4, 2), " x");
  EXPECT_EQ(PadRight("\xE6\x97\xA5", 4), "\xE6\x97\xA5  ");
  EXPECT_EQ(RightAlign("\xC3\xA9", 3), "  \xC3\xA9");
  EXPECT_EQ(Columns("\xE6\x97\xA5 \xE2\x82\xAC"), 4u);
}

}  // namespace
}  // namespace notix
