#include "list/row_layout.h"

#include <gtest/gtest.h>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"

namespace notix {
namespace {

const ListingFields kFields{.Size = "      123", .Date = "  12/31/93", .Time = " 02:05p"};

// A row as the catalogue builds it: the 80-column listing of its name and
// fields, then its whole description.
ListEntry MakeRow(const std::string& name, const std::string& desc, bool longName = true) {
  ListEntry row;
  row.Name = name;
  row.LongName = longName;
  row.Fields = kFields;
  row.Line = ListingLine(NameColumns(name), kFields) + desc;
  return row;
}

const std::string kSixty = "A description of sixty columns, which a wider list shows. 60";
const std::string kThirty = "Annual Report 2025 (final).pdf";  // 30 columns

EntryTable Table() {
  EntryTable table;
  table.Add(MakeRow("readme.txt", "Read me first", false));
  table.Add(MakeRow(kThirty, kSixty));
  table.Add(MakeRow("日本語のファイル名.txt", "wide"));  // a wide glyph at the cut
  table.Add(MakeRow("two records", std::string(40, 'a') + "second record"));
  return table;
}

// At 80 columns the screen shows the 80-column line, whatever the names,
// and so does the listing at any width: a description longer than its field
// ends after 40 columns with the mark a cut name ends with.
TEST(RowLayoutTest, AtEightyColumnsEachRowIsItsLine) {
  const EntryTable table = Table();
  const RowLayout layout = LayOutRows(table, 80);
  EXPECT_EQ(layout.NameWidth, 12);
  EXPECT_EQ(layout.DescColumn, 40);
  EXPECT_EQ(layout.DescWidth, 41);
  const std::string cut[] = {PadRight(table[1].Line, 80), Cut(table[2].Line, 79) + "\u25BA",
                             PadRight(table[3].Line, 80), Cut(table[4].Line, 79) + "\u25BA"};
  for (int i = 1; i <= table.Count(); ++i) {
    EXPECT_EQ(RowText(table[i], layout), cut[i - 1]) << table[i].Name;
    EXPECT_EQ(ShownRow(table[i]), cut[i - 1]) << table[i].Name;
  }
  EXPECT_EQ(Cut(table[3].Line, 12), "日本語のフ \u25BA");
  EXPECT_FALSE(NameIsCut(table[1], layout));
  EXPECT_TRUE(NameIsCut(table[2], layout));
}

// The extra columns go to the names, as far as the longest needs and at
// most half of them, and the rest to the descriptions.
TEST(RowLayoutTest, WiderScreensShowMoreOfTheNamesAndTheDescriptions) {
  const EntryTable table = Table();
  const struct {
    int Columns;
    int NameWidth;
  } cases[] = {{81, 12}, {100, 22}, {120, 30}, {200, 30}};
  for (const auto& c : cases) {
    const RowLayout layout = LayOutRows(table, c.Columns);
    EXPECT_EQ(layout.NameWidth, c.NameWidth) << c.Columns;
    EXPECT_EQ(layout.DescColumn, c.NameWidth + 28) << c.Columns;
    EXPECT_EQ(layout.DescColumn + layout.DescWidth - 1, c.Columns) << c.Columns;
  }
  const RowLayout at120 = LayOutRows(table, 120);
  EXPECT_EQ(RowText(table[2], at120),
            PadRight(kThirty + "      123  12/31/93 02:05p " + kSixty, 120));
  EXPECT_FALSE(NameIsCut(table[2], at120));
  EXPECT_EQ(RowText(table[1], at120),
            PadRight(PadRight("readme.txt", 30) + "      123  12/31/93 02:05p Read me first", 120));
  EXPECT_EQ(RowText(table[4], at120),
            PadRight(PadRight("two records", 30) + "      123  12/31/93 02:05p " +
                         std::string(40, 'a') + "second record",
                     120));
  const RowLayout at100 = LayOutRows(table, 100);
  EXPECT_EQ(RowText(table[2], at100), "Annual Report 2025 (f\u25BA      123  12/31/93 02:05p " +
                                          kSixty.substr(0, 50) + "\u25BA");
}

}  // namespace
}  // namespace notix
