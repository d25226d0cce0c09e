// Reading lines and records of the description file from bytes in memory.

#include <gtest/gtest.h>

#include <random>

#include "catalogue/desc_file.h"
#include "ending/run_ending.h"
#include "support/string_reader.h"

namespace notix {
namespace {

std::vector<std::string> LinesOf(const std::string& bytes) {
  MemoryReader file(bytes);
  DescLineReader reader(file, Encoding::kCp437);
  std::vector<std::string> lines;
  while (!reader.AtStop()) lines.push_back(reader.ReadLongLine().Text);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ReadLongLineTest, EveryLineEndFormGivesTheSameLines) {
  const struct {
    const char* Label;
    std::string Bytes;
    Lines Want;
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
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.Bytes), c.Want) << c.Label;
}

// Every line, its span and the UTF-8 verdict, as a reader reads them.
std::string ReadingOf(ByteReader& file, Encoding encoding) {
  Utf8Checker checker;
  DescLineReader reader(file, encoding, &checker);
  std::string seen;
  while (!reader.AtStop()) {
    const DescLine line = reader.ReadLongLine();
    const LineSpan& s = line.Span;
    seen += line.Text + "|" + std::to_string(s.Start) + "," + std::to_string(s.TextStart) + "," +
            std::to_string(s.TextSize) + "," + std::to_string(s.TextEnd) + "," +
            std::to_string(s.End) + "\n";
  }
  return seen + "offset " + std::to_string(reader.Offset()) + (checker.Valid() ? " valid" : "") +
         (checker.SawHighBytes() ? " high" : "");
}

// The reader takes runs of plain bytes at once from a file that has them at
// hand: it must read exactly what it reads a byte at a time. Random files of
// the bytes that matter: line ends, Ctrl-Z, NUL, Ctrl-D after a name, UTF-8
// pieces, a byte-order mark, lines longer than what is kept.
TEST(ReadLongLineTest, RunsAtOnceReadAsBytesOneByOne) {
  const std::string pieces[] = {"a",
                                " ",
                                "\r",
                                "\n",
                                "\x1A",
                                std::string(1, '\0'),
                                "\x04",
                                "\xC3",
                                "\xA9",
                                "\xEF\xBB\xBF",
                                std::string(300, 'x')};
  std::mt19937 random(27);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) bytes += pieces[random() % std::size(pieces)];
    if (round % 50 == 0) bytes += std::string(kLineBytesMax + 10, 'y') + " z\x04w";
    for (const Encoding encoding : {Encoding::kCp437, Encoding::kUtf8}) {
      MemoryReader runs(bytes);
      StringReader oneByOne(bytes);
      ASSERT_EQ(ReadingOf(runs, encoding), ReadingOf(oneByOne, encoding)) << "round " << round;
    }
  }
}

TEST(ReadLongLineTest, LongLinesAreCutAndTheirRestDropped) {
  std::string longLine(kLineBytesMax + 1000, 'x');
  Lines lines = LinesOf(longLine + "\r\nnext line\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(kLineBytesMax, 'x'));
  EXPECT_EQ(lines[1], "next line");
}

// The reader and the save split a file alike: in UTF-8 a byte-order mark
// at the very start is no text, and the cap counts from after it.
TEST(ReadLongLineTest, AByteOrderMarkIsTextOnlyOutsideUtf8AndOnlyAtTheStart) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string longLine = mark + std::string(kLineBytesMax + 10, 'x');
  const struct {
    const char* Label;
    std::string Bytes;
    Encoding FileEncoding;
    Lines Texts;
  } cases[] = {
      {.Label = "UTF-8",
       .Bytes = mark + "a 1\r\nb 2",
       .FileEncoding = Encoding::kUtf8,
       .Texts = {"a 1", "b 2"}},
      {.Label = "code page 437",
       .Bytes = mark + "a 1\r\nb 2",
       .FileEncoding = Encoding::kCp437,
       .Texts = {mark + "a 1", "b 2"}},
      {.Label = "a mark alone is an empty line",
       .Bytes = mark + "\r\nb 2",
       .FileEncoding = Encoding::kUtf8,
       .Texts = {"", "b 2"}},
      {.Label = "a mark on a later line is text",
       .Bytes = "a 1\r\n" + mark + "b 2",
       .FileEncoding = Encoding::kUtf8,
       .Texts = {"a 1", mark + "b 2"}},
      {.Label = "the cap after the mark",
       .Bytes = longLine,
       .FileEncoding = Encoding::kUtf8,
       .Texts = {std::string(kLineBytesMax, 'x')}},
  };
  for (const auto& c : cases) {
    const FileLines file = SplitLines(c.Bytes, c.FileEncoding);
    Lines texts;
    for (const LineSpan& line : file.Lines) texts.emplace_back(LineText(c.Bytes, line));
    EXPECT_EQ(texts, c.Texts) << c.Label;
  }
}

struct ParseCase {
  const char* Text;
  const char* Name;
  const char* Desc;
  bool Listable;
  bool Whole = true;
};

TEST(ParseDescLineTest, NameBeforeTheFirstBlankDescriptionAfterIt) {
  const ParseCase cases[] = {
      {.Text = "README.TXT Read me first",
       .Name = "readme.txt",
       .Desc = "Read me first",
       .Listable = true},
      {.Text = "NOTES  two blanks", .Name = "notes", .Desc = " two blanks", .Listable = true},
      {.Text = "README.TXT", .Name = "", .Desc = "README.TXT", .Listable = true},
      {.Text = " leading blank", .Name = "", .Desc = "leading blank", .Listable = true},
      {.Text = "a 12345678901234567890123456789012345678901234567890",
       .Name = "a",
       .Desc = "12345678901234567890123456789012345678901234567890",
       .Listable = true},
      {.Text = "a\tb c", .Name = "a\tb", .Desc = "c", .Listable = true},
      {.Text = "ABCDEFGHIJKL d", .Name = "abcdefghijkl", .Desc = "d", .Listable = true},
      // Names no DOS program wrote: longer than 12 characters, or quoted,
      // where the quotes may hold blanks.
      {.Text = "ABCDEFGHIJKLM d", .Name = "abcdefghijkl", .Desc = "d", .Listable = false},
      {.Text = "\"Meeting notes 2026.txt\" Minutes",
       .Name = "\"meeting",
       .Desc = "Minutes",
       .Listable = false},
      {.Text = "\"a.txt\" quoted", .Name = "\"a.txt\"", .Desc = "quoted", .Listable = false},
  };
  for (const ParseCase& c : cases) {
    DescTable table;
    ParseDescLine(c.Text, 1, table);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table[1].Name, c.Name) << c.Text;
    EXPECT_EQ(table[1].Desc, c.Desc) << c.Text;
    EXPECT_EQ(table[1].Listable, c.Listable) << c.Text;
    EXPECT_EQ(table[1].Whole, c.Whole) << c.Text;
  }
}

// A record is its name and its description's own text; from a Ctrl-D after
// the name as written on, the line holds another program's data, which is
// left to the file, whatever its bytes. A quoted name ends only at a blank
// or at the line's end, so a Ctrl-D in it is the name's, and data right
// after a closing quote leaves the name bare, as the save reads it.
TEST(ReadRecordLineTest, TheDescriptionEndsAtAnotherProgramsData) {
  const struct {
    std::string Bytes;
    Encoding FileEncoding;
    std::string Name;
    std::string WrittenName;
    std::string Desc;
  } cases[] = {
      {"a.txt one\\ntwo\x04\xC2", Encoding::kCp437, "a.txt", "a.txt", "one\\ntwo"},
      {"a.txt one\\ntwo\x04\xC2", Encoding::kUtf8, "a.txt", "a.txt", "one\\ntwo"},
      {"a.txt caf\xC3\xA9\x04\xFF more", Encoding::kUtf8, "a.txt", "a.txt", "café"},
      {"a.txt \x04\xC2", Encoding::kCp437, "a.txt", "a.txt", ""},
      {"a\x04.txt d\x04", Encoding::kCp437, "a\x04.txt", "a\x04.txt", "d"},
      {"\"Long Name.txt\" d\x04\xC2", Encoding::kUtf8, "\"long", "Long Name.txt", "d"},
      {"\"a b\x04c\" d\x04X", Encoding::kUtf8, "\"a", "a b\x04c", "d"},
      {"\"a b\"\x04X", Encoding::kUtf8, "\"a", "\"a", "b\""},
  };
  for (const auto& c : cases) {
    DescTable table;
    ReadRecordLine(c.Bytes, c.FileEncoding, 1, table);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table[1].Name, c.Name) << c.Bytes;
    EXPECT_EQ(table[1].WrittenName, c.WrittenName) << c.Bytes;
    EXPECT_EQ(table[1].Desc, c.Desc) << c.Bytes;
    EXPECT_TRUE(table[1].Lossless) << c.Bytes;
    EXPECT_TRUE(table[1].Whole) << c.Bytes;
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
