#include "codepage/lower_case.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(LowerCaseMapTest, MapsAsciiAndCodePageCapitalsOnly) {
  EXPECT_EQ(LowerCaseMap("README.TXT"), "readme.txt");
  EXPECT_EQ(LowerCaseMap("\x80\x8E\x8F\x90\x92\x99\x9A\xA5"), "\x87\x84\x86\x82\x91\x94\x81\xA4");
  // Already lower case, other accented letters and punctuation stay.
  EXPECT_EQ(LowerCaseMap("\x87\x84\xE1[]@"), "\x87\x84\xE1[]@");
}

TEST(AsciiLowerCaseTest, LowersAsciiLettersAndKeepsEveryOtherByte) {
  EXPECT_EQ(AsciiLowerCase("README.TXT"), "readme.txt");
  EXPECT_EQ(AsciiLowerCase("CAF\x90\x80[@Z]"), "caf\x90\x80[@z]");
}

}  // namespace
}  // namespace notix
