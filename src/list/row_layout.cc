/*
 * Fits the list's name and description columns to the screen width; LayOutRows computes the
 * RowLayout that RowText and NameIsCut then read, while ShownRow always uses the default 80-column
 * layout.
 */
#include "list/row_layout.h"

#include <algorithm>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"
#include "kit/field_view.h"

namespace notix {
namespace {

constexpr int kNarrowestScreen = 80;
// The fields and the blank between the name and the description.
constexpr int kFieldsWidth = static_cast<int>(kDescColumn - 1 - kNameColumns);

}  // namespace

RowLayout LayOutRows(const EntryTable& rows, int screenColumns) {
  const int extra = std::max(screenColumns - kNarrowestScreen, 0);
  int longest = 0;
  // Rows count from 1; with none, longest stays 0 and the clamp gives the least name width.
  for (int i = 1; i <= rows.Count(); ++i) {
    longest = std::max(longest, static_cast<int>(Columns(rows[i].Name)));
  }
  RowLayout layout;
  layout.NameWidth = std::clamp(longest, static_cast<int>(kNameColumns),
                                static_cast<int>(kNameColumns) + extra / 2);
  layout.DescColumn = layout.NameWidth + kFieldsWidth + 1;
  // Columns count from 1, so the field reaches the last column: column 40 on 80 columns gives 41
  // cells.
  layout.DescWidth = screenColumns - layout.DescColumn + 1;
  return layout;
}

std::string RowText(const ListEntry& row, const RowLayout& layout) {
  return ListingLine(NameColumns(row.Name, static_cast<std::size_t>(layout.NameWidth)),
                     row.Fields) +
         FieldStart(DescriptionOf(row), layout.DescWidth);
}

std::string ShownRow(const ListEntry& row) { return RowText(row, RowLayout{}); }

bool NameIsCut(const ListEntry& row, const RowLayout& layout) {
  return Columns(row.Name) > static_cast<std::size_t>(layout.NameWidth);
}

}  // namespace notix
