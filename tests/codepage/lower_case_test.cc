#include "codepage/lower_case.h"

#include <gtest/gtest.h>

#include "codepage/encoding.h"

namespace notix {
namespace {

// UTF-8 text and code page 437 text are lowered alike: A-Z and the eight
// accented capitals code page 437 pairs with small letters, nothing else.
TEST(LowerCaseMapTest, MapsAsciiAndCodePageCapitalsOnly) {
  const struct {
    std::string_view Cp437, Lowered;
  } cases[] = {
      {"README.TXT", "readme.txt"},
      {"\x80\x8E\x8F\x90\x92\x99\x9A\xA5", "\x87\x84\x86\x82\x91\x94\x81\xA4"},
      // Already lower case, other accented letters and punctuation stay.
      {"\x87\x84\xE1[]@", "\x87\x84\xE1[]@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437LowerCaseMap(c.Cp437), c.Lowered);
    EXPECT_EQ(LowerCaseMap(DecodeText(c.Cp437, Encoding::kCp437).Text),
              DecodeText(c.Lowered, Encoding::kCp437).Text);
  }
  // Capitals code page 437 lacks, and bytes that are no UTF-8, stay.
  EXPECT_EQ(LowerCaseMap("\xC3\x8A\xD0\x96\xCE\xA3 \xFF"), "\xC3\x8A\xD0\x96\xCE\xA3 \xFF");
}

TEST(AsciiLowerCaseTest, LowersAsciiLettersAndKeepsEveryOtherByte) {
  EXPECT_EQ(AsciiLowerCase("README.TXT"), "readme.txt");
  EXPECT_EQ(AsciiLowerCase("CAF\x90\x80[@Z]"), "caf\x90\x80[@z]");
}

}  // namespace
}  // namespace notix
