// Reading lines and records of the description file from bytes in memory.

#include <gtest/gtest.h>

#include "catalogue/desc_file.h"
#include "ending/run_ending.h"
#include "support/string_reader.h"

namespace notix {
namespace {

std::vector<std::string> LinesOf(const std::string& bytes) {
  StringReader file(bytes);
  std::vector<std::string> lines;
  while (file.Peek() != 26 && file.Peek() != -1) lines.push_back(ReadLongLine(file));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ReadLongLineTest, EveryLineEndFormGivesTheSameLines) {
  const struct {
    const char* label;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "a 1\r\nb 2\r\n", {"a 1", "b 2"}},
      {"LF", "a 1\nb 2\n", {"a 1", "b 2"}},
      {"CR", "a 1\rb 2\r", {"a 1", "b 2"}},
      {"LF CR", "a 1\n\rb 2\n\r", {"a 1", "b 2"}},
      {"no end", "a 1\r\nb 2", {"a 1", "b 2"}},
      {"CR CR is one line end", "a 1\r\rb 2", {"a 1", "b 2"}},
      {"CR LF LF gives an empty line", "a 1\r\n\nb 2", {"a 1", "", "b 2"}},
      {"Ctrl-Z after a full line end stops",
       "a 1\r\n\x1A"
       "b 2\r\n",
       {"a 1"}},
      {"Ctrl-Z inside a line ends it",
       "a 1\x1A"
       "b 2",
       {"a 1", "b 2"}},
      {"Ctrl-Z after a single LF is part of the line end",
       "a 1\n\x1A"
       "b 2",
       {"a 1", "b 2"}},
      {"NUL cuts the text", std::string("a 1\0xyz\r\nb 2", 12), {"a 1", "b 2"}},
      {"Ctrl-Z first",
       "\x1A"
       "a 1",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.label;
}

TEST(ReadLongLineTest, LongLinesAreCutAndTheirRestDropped) {
  std::string longLine(5000, 'x');
  Lines lines = LinesOf(longLine + "\r\nnext line\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(kLineBytesMax, 'x'));  // 255 characters of up to four bytes
  EXPECT_EQ(lines[1], "next line");
}

struct ParseCase {
  const char* text;
  const char* name;
  const char* desc;
  bool listable;
  bool whole = true;
};

TEST(ParseDescLineTest, NameBeforeTheFirstBlankDescriptionAfterIt) {
  const ParseCase cases[] = {
      {"README.TXT Read me first", "readme.txt", "Read me first", true},
      {"NOTES  two blanks", "notes", " two blanks", true},
      {"README.TXT", "", "README.TXT", true},
      {" leading blank", "", "leading blank", true},
      {"a 12345678901234567890123456789012345678901234567890", "a",
       "1234567890123456789012345678901234567890", true, false},
      {"a 1234567890123456789012345678901234567890", "a",
       "1234567890123456789012345678901234567890", true, true},
      {"123456789012345678901234567890123456789012", "", "1234567890123456789012345678901234567890",
       true, false},
      {"a\tb c", "a\tb", "c", true},
      {"ABCDEFGHIJKL d", "abcdefghijkl", "d", true},
      // Names no row can have: longer than 12 characters, or quoted.
      {"ABCDEFGHIJKLM d", "abcdefghijkl", "d", false},
      {"\"Meeting notes 2026.txt\" Minutes", "\"meeting", "notes 2026.txt\" Minutes", false},
      {"\"a.txt\" quoted", "\"a.txt\"", "quoted", false},
  };
  for (const ParseCase& c : cases) {
    DescTable table;
    ParseDescLine(c.text, 1, table);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table[1].Name, c.name) << c.text;
    EXPECT_EQ(table[1].Desc, c.desc) << c.text;
    EXPECT_EQ(table[1].Listable, c.listable) << c.text;
    EXPECT_EQ(table[1].Whole, c.whole) << c.text;
  }
}

TEST(ParseDescLineTest, The1025thRecordEndsTheRun) {
  DescTable table;
  for (int pos = 1; pos <= MaxEntries; ++pos) ParseDescLine("a b", pos, table);
  EXPECT_EQ(table.Count(), MaxEntries);
  try {
    ParseDescLine("a b", MaxEntries + 1, table);
    FAIL() << "a 1025th record was accepted";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Code, EndCode::kTooMany);
    EXPECT_FALSE(ending.Location);
  }
  EXPECT_EQ(table.Count(), MaxEntries);
}

}  // namespace
}  // namespace notix
