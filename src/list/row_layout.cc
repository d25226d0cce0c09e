#include "list/row_layout.h"

#include <algorithm>

#include "catalogue/listing_line.h"
#include "catalogue/text.h"

namespace notix {
namespace {

constexpr int kNarrowestScreen = 80;
// The fields and the blank between the name and the description.
constexpr int kFieldsWidth = static_cast<int>(kDescColumn - 1 - kNameColumns);

}  // namespace

RowLayout LayOutRows(const EntryTable& rows, int screenColumns) {
  const int extra = std::max(screenColumns - kNarrowestScreen, 0);
  int longest = 0;
  for (int i = 1; i <= rows.Count(); ++i) {
    longest = std::max(longest, static_cast<int>(Columns(rows[i].Name)));
  }
  RowLayout layout;
  layout.NameWidth = std::clamp(longest, static_cast<int>(kNameColumns),
                                static_cast<int>(kNameColumns) + extra / 2);
  layout.DescColumn = layout.NameWidth + kFieldsWidth + 1;
  layout.DescWidth = screenColumns - layout.DescColumn + 1;
  return layout;
}

std::string RowText(const ListEntry& row, const RowLayout& layout) {
  // The 80-column line holds as much of the description as 80 columns
  // show; where the file's description was longer, a wider row shows more
  // of it.
  const std::size_t descWidth = static_cast<std::size_t>(layout.DescWidth);
  const bool more = !row.LongDesc.empty() && descWidth > kLineMax - kDescColumn + 1;
  const std::string desc =
      more ? Cut(row.LongDesc, descWidth) : SubText(row.Line, kDescColumn, descWidth);
  return ListingLine(NameColumns(row.Name, static_cast<std::size_t>(layout.NameWidth)),
                     row.Fields) +
         desc;
}

bool NameIsCut(const ListEntry& row, const RowLayout& layout) {
  return Columns(row.Name) > static_cast<std::size_t>(layout.NameWidth);
}

}  // namespace notix
