#include "catalogue/text.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(TextTest, SubTextCountsFromOneAndIsEmptyBeyondTheEnd) {
  EXPECT_EQ(SubText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(SubText("abc", 4, 3), "");
  EXPECT_EQ(SubText("abc", 3, 40), "c");
}

}  // namespace
}  // namespace notix
