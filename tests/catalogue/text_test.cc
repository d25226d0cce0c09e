#include "catalogue/text.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(LowerCaseMapTest, MapsAsciiAndCodePageCapitalsOnly) {
  EXPECT_EQ(LowerCaseMap("README.TXT"), "readme.txt");
  EXPECT_EQ(LowerCaseMap("\x80\x8E\x8F\x90\x92\x99\x9A\xA5"), "\x87\x84\x86\x82\x91\x94\x81\xA4");
  // Already lower case, other accented letters and punctuation stay.
  EXPECT_EQ(LowerCaseMap("\x87\x84\xE1[]@"), "\x87\x84\xE1[]@");
}

TEST(TextTest, SubTextCountsFromOneAndIsEmptyBeyondTheEnd) {
  EXPECT_EQ(SubText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(SubText("abc", 4, 3), "");
  EXPECT_EQ(SubText("abc", 3, 40), "c");
}

}  // namespace
}  // namespace notix
