#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

namespace notix {
namespace {

constexpr RowKind kFile = RowKind::kFile;
constexpr RowKind kDir = RowKind::kDirectory;

std::string Row(const std::string& name) {
  return name + std::string(12 - name.size(), ' ') + "      123  12/31/93 02:05p ";
}

EntryTable Table(const std::vector<std::pair<std::string, RowKind>>& rows) {
  EntryTable table;
  for (const auto& [name, kind] : rows) table.Add(Row(name), kind);
  auto& refs = table.References();
  std::sort(refs.begin(), refs.end(), [](const auto& x, const auto& y) { return RowLess(*x, *y); });
  return table;
}

TEST(RowOrderTest, DirectoriesFirstThenNamesWithBlanksBeforeEverything) {
  EntryTable table = Table({{"abcd", kFile},
                            {"abc.txt", kFile},
                            {"ZED", kDir},
                            {"abc", kFile},
                            {"..", kDir},
                            {".", kDir},
                            {"\xE9t\xE9", kFile},
                            {"DOCS", kDir}});
  std::vector<std::string> names;
  for (int i = 1; i <= table.Count(); ++i) names.push_back(table[i].Line.substr(0, 12));
  EXPECT_EQ(names,
            (std::vector<std::string>{Row(".").substr(0, 12), Row("..").substr(0, 12),
                                      Row("DOCS").substr(0, 12), Row("ZED").substr(0, 12),
                                      Row("abc").substr(0, 12), Row("abc.txt").substr(0, 12),
                                      Row("abcd").substr(0, 12), Row("\xE9t\xE9").substr(0, 12)}));
}

TEST(FindRowTest, FilesByBisectionDirectoriesIgnoringCase) {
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

TEST(FindRowTest, SmallAndDirectoryOnlyTables) {
  EXPECT_EQ(FindRow(Table({{"a", kFile}}), "a"), std::optional<int>(1));
  EXPECT_EQ(FindRow(Table({{"a", kFile}, {"b", kFile}}), "b"), std::optional<int>(2));
  EntryTable dirs = Table({{"A", kDir}, {"B", kDir}});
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
