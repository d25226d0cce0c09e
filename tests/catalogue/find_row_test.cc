#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

namespace notix {
namespace {

std::string Row(const std::string& name) {
  return name + std::string(12 - name.size(), ' ') + "      123  12/31/93 02:05p ";
}

EntryTable Table(const std::vector<std::pair<std::string, bool>>& rows) {
  EntryTable table;
  for (const auto& [name, isDir] : rows) table.Add(Row(name), isDir);
  auto& refs = table.References();
  std::sort(refs.begin(), refs.end(), [](const auto& x, const auto& y) { return RowLess(*x, *y); });
  return table;
}

TEST(RowOrderTest, DirectoriesFirstThenNamesWithBlanksBeforeEverything) {
  EntryTable table = Table({{"abcd", false},
                            {"abc.txt", false},
                            {"ZED", true},
                            {"abc", false},
                            {"..", true},
                            {".", true},
                            {"\xE9t\xE9", false},
                            {"DOCS", true}});
  std::vector<std::string> names;
  for (int i = 1; i <= table.Count(); ++i) names.push_back(table[i].Line.substr(0, 12));
  EXPECT_EQ(names,
            (std::vector<std::string>{Row(".").substr(0, 12), Row("..").substr(0, 12),
                                      Row("DOCS").substr(0, 12), Row("ZED").substr(0, 12),
                                      Row("abc").substr(0, 12), Row("abc.txt").substr(0, 12),
                                      Row("abcd").substr(0, 12), Row("\xE9t\xE9").substr(0, 12)}));
}

TEST(FindRowTest, FilesByBisectionDirectoriesIgnoringCase) {
  std::vector<std::pair<std::string, bool>> rows = {{"DOCS", true}, {"Src", true}};
  for (int i = 0; i < 37; ++i) rows.push_back({"file" + std::to_string(i) + ".txt", false});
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

TEST(FindRowTest, SmallAndDirectoryOnlyTables) {
  EXPECT_EQ(FindRow(Table({{"a", false}}), "a"), std::optional<int>(1));
  EXPECT_EQ(FindRow(Table({{"a", false}, {"b", false}}), "b"), std::optional<int>(2));
  EntryTable dirs = Table({{"A", true}, {"B", true}});
  EXPECT_EQ(FindRow(dirs, "b"), std::optional<int>(2));
  EXPECT_EQ(FindRow(dirs, "c"), std::nullopt);
  EXPECT_EQ(FindRow(EntryTable(), "a"), std::nullopt);
}

TEST(SplitPatternListTest, BlanksPlusAndSemicolonSeparate) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(SplitPatternList("*.txt;*.doc"), (Items{"*.txt", "*.doc"}));
  EXPECT_EQ(SplitPatternList(" ;*.txt ++ ; *.doc;"), (Items{"*.txt", "*.doc"}));
  EXPECT_EQ(SplitPatternList(";+ ;"), Items{});
}

}  // namespace
}  // namespace notix
