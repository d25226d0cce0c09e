// The lines --set-from reads: --get's output form, escapes and all.

#include "driver/describe_batch.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(ReadBatchTest, EachLineSetsOrRemovesOrSaysWhatIsWrong) {
  const Batch batch = ReadBatch(
      "a.txt\tplain text\n"
      "b.txt\n"                               // no tab: removed
      "c.txt\t\n"                             // an empty description is a description
      "tab\\there.txt\ta\\ttab \\\\ \\x1B\n"  // both halves unescaped
      "\n"                                    // passed over, and counted
      "d.txt\traw\ttab stays\r\n"             // the first raw tab separates; CR LF ends a line
      "bad\\q.txt\tx\n"
      "e.txt\tbad \\x4\n"
      "\tno name\n"
      "f.txt\tlast line without its end");
  const std::vector<BatchLine> lines = {
      {1, "a.txt", "plain text"},
      {2, "b.txt", std::nullopt},
      {3, "c.txt", ""},
      {4, "tab\there.txt", "a\ttab \\ \x1B"},
      {6, "d.txt", "raw\ttab stays"},
      {10, "f.txt", "last line without its end"},
  };
  EXPECT_EQ(batch.Lines, lines);
  ASSERT_EQ(batch.Problems.size(), 3u);
  EXPECT_EQ(batch.Problems[0].Number, 7u);
  EXPECT_NE(batch.Problems[0].Why.find("name holds a backslash"), std::string::npos);
  EXPECT_EQ(batch.Problems[1].Number, 8u);
  EXPECT_NE(batch.Problems[1].Why.find("description holds a backslash"), std::string::npos);
  EXPECT_EQ(batch.Problems[2].Number, 9u);
}

TEST(ReadBatchTest, NothingToReadIsNoEdit) {
  for (const char* bytes : {"", "\n", "\r\n\n"}) {
    const Batch batch = ReadBatch(bytes);
    EXPECT_TRUE(batch.Lines.empty()) << bytes;
    EXPECT_TRUE(batch.Problems.empty()) << bytes;
  }
}

}  // namespace
}  // namespace notix
