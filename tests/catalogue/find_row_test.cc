/*
 * Checks how listing rows are sorted and how a row is found again by its name. Row builds a
 * listing line whose only varying part is the 12-column name field, Table adds such lines and
 * sorts them with SortRows, and FindRow builds a RowIndex over the sorted table to look a name up.
 * Every table searched here is sorted first, and rows are numbered from 1, so a found row is a
 * 1-based position.
 */
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/text.h"

namespace notix {
namespace {

constexpr RowKind kFile = RowKind::kFile;
constexpr RowKind kDir = RowKind::kDirectory;

// The size, date and time after the padded name are the same on every row, so only the name
// decides where a row sorts.
std::string Row(const std::string& name) {
  return PadRight(name, 12) + "      123  12/31/93 02:05p ";
}

EntryTable Table(const std::vector<std::pair<std::string, RowKind>>& rows) {
  EntryTable table;
  for (const auto& [name, kind] : rows) table.Add(Row(name), kind);
  SortRows(table);
  return table;
}

// Gives the 1-based row number of the match, or nullopt when no row has that name.
std::optional<int> FindRow(const EntryTable& table, std::string_view name) {
  return RowIndex(table).Find(name);
}

// Only the first 12 columns are compared, which is the padded name.
std::vector<std::string> NameColumns(const EntryTable& table) {
  std::vector<std::string> names;
  for (int i = 1; i <= table.Count(); ++i) names.push_back(Cut(table[i].Line, 12));
  return names;
}

// Directories, the dot entries among them, come before any file. Because the padding blanks sort
// before every character, "abc" comes before "abc.txt", which comes before "abcd".
TEST(RowOrderTest, DirectoriesFirstThenNamesWithBlanksBeforeEverything) {
  EntryTable table = Table({{"abcd", kFile},
                            {"abc.txt", kFile},
                            {"ZED", kDir},
                            {"abc", kFile},
                            {"..", kDir},
                            {".", kDir},
                            {"ΘtΘ", kFile},
                            {"DOCS", kDir}});
  std::vector<std::string> expected;
  for (const char* name : {".", "..", "DOCS", "ZED", "abc", "abc.txt", "abcd", "ΘtΘ"}) {
    expected.push_back(Cut(Row(name), 12));
  }
  EXPECT_EQ(NameColumns(table), expected);
}

// Names sort by their code page 437 codes, as they always have (ü is 0x81,
// é 0x82, α 0xE0), not by their UTF-8 bytes; a character the code page
// lacks comes after all of them.
TEST(RowOrderTest, AccentedNamesKeepTheCodePageOrder) {
  EntryTable table = Table(
      {{"é.txt", kFile}, {"日.txt", kFile}, {"α.txt", kFile}, {"ü.txt", kFile}, {"z.txt", kFile}});
  std::vector<std::string> expected;
  for (const char* name : {"z.txt", "ü.txt", "é.txt", "α.txt", "日.txt"}) {
    expected.push_back(Cut(Row(name), 12));
  }
  EXPECT_EQ(NameColumns(table), expected);
  // Each row must be found by its own name, taken up to the first blank, whatever its characters.
  for (int i = 1; i <= table.Count(); ++i) {
    const std::string& line = table[i].Line;
    EXPECT_EQ(FindRow(table, line.substr(0, line.find(' '))), std::optional<int>(i)) << line;
  }
}

// Long names sort by their whole name among the DOS-shaped ones, which
// keep their own order; directories first all the same.
TEST(RowOrderTest, LongNamesMergedAmongTheOthers) {
  EntryTable table;
  // Builds the row by hand to mark it as a long name. HostName falls back to the shown name when
  // none is given.
  const auto addLong = [&table](const std::string& name, RowKind kind,
                                const std::string& hostName = "") {
    ListEntry row;
    row.Line = Row(name);
    row.IsDir = kind == kDir;
    row.Name = name;
    row.HostName = hostName.empty() ? name : hostName;
    row.LongName = true;
    table.Add(std::move(row));
  };
  for (const char* name : {"readme.txt", "zeta.txt", "é.txt", "ü.txt"}) table.Add(Row(name), kFile);
  for (const char* name : {"DOCS", "Src", ".", ".."}) table.Add(Row(name), kDir);
  for (const char* name : {"日本語.txt", "todo.txt", "Ünïcödé.txt", "TODO.TXT", "ld.so.conf",
                           "CMakeLists.txt", "a.b.c.tar.gz"}) {
    addLong(name, kFile);
  }
  addLong("node-v22.11.0-linux-x64", kDir);
  // Both rows show the same name, so only their host bytes can order them: 0xFE before 0xFF.
  addLong("bad\uFFFD.txt", kFile, "bad\xFF.txt");  // two names shown alike: by their bytes
  addLong("bad\uFFFD.txt", kFile, "bad\xFE.txt");
  SortRows(table);
  std::vector<std::string> names;
  for (int i = 1; i <= table.Count(); ++i)
    names.push_back(table[i].HostName.empty() ? table[i].Name : table[i].HostName);
  // Case does not separate names here. "node-v22.11.0-linux-x64" sorts before "Src", and
  // "CMakeLists.txt" falls between "bad…" and "ld.so.conf". The accented and other non-ASCII names
  // still come after all of these.
  EXPECT_EQ(names,
            (std::vector<std::string>{
                ".", "..", "DOCS", "node-v22.11.0-linux-x64", "Src", "a.b.c.tar.gz", "bad\xFE.txt",
                "bad\xFF.txt", "CMakeLists.txt", "ld.so.conf", "readme.txt", "TODO.TXT", "todo.txt",
                "zeta.txt", "ü.txt", "é.txt", "Ünïcödé.txt", "日本語.txt"}));
}

// The table has 39 rows: two directories and 37 files. Each row is found by its lowercased name,
// while an empty name or a prefix such as "file0.tx" matches nothing.
TEST(FindRowTest, FilesAndDirectoriesIgnoringCase) {
  std::vector<std::pair<std::string, RowKind>> rows = {{"DOCS", kDir}, {"Src", kDir}};
  for (int i = 0; i < 37; ++i) rows.push_back({"file" + std::to_string(i) + ".txt", kFile});
  EntryTable table = Table(rows);
  for (int i = 1; i <= table.Count(); ++i) {
    std::string name = table[i].Line.substr(0, table[i].Line.find(' '));
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(FindRow(table, lower), std::optional<int>(i)) << name;
  }
  EXPECT_EQ(FindRow(table, "nothere.txt"), std::nullopt);
  EXPECT_EQ(FindRow(table, ""), std::nullopt);
  EXPECT_EQ(FindRow(table, "file0.tx"), std::nullopt);
}

// Tables of one or two rows, a table of directories only, and an empty table, which gives nullopt.
TEST(FindRowTest, SmallAndDirectoryOnlyTables) {
  EXPECT_EQ(FindRow(Table({{"a", kFile}}), "a"), std::optional<int>(1));
  EXPECT_EQ(FindRow(Table({{"a", kFile}, {"b", kFile}}), "b"), std::optional<int>(2));
  EntryTable dirs = Table({{"A", kDir}, {"B", kDir}});
  EXPECT_EQ(FindRow(dirs, "b"), std::optional<int>(2));
  EXPECT_EQ(FindRow(dirs, "c"), std::nullopt);
  EXPECT_EQ(FindRow(EntryTable(), "a"), std::nullopt);
}

// Blanks, '+' and ';' all separate patterns. A run of separators, or a separator at either end,
// adds no empty item, so a list of separators alone gives none.
TEST(SplitPatternListTest, BlanksPlusAndSemicolonSeparate) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(SplitPatternList("*.txt;*.doc"), (Items{"*.txt", "*.doc"}));
  EXPECT_EQ(SplitPatternList(" ;*.txt ++ ; *.doc;"), (Items{"*.txt", "*.doc"}));
  EXPECT_EQ(SplitPatternList(";+ ;"), Items{});
}

}  // namespace
}  // namespace notix
