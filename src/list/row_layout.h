#pragma once
// How the list lays its rows out for the width of the screen. At 80 columns
// a row is its 80-column line (ListEntry::Line). On a wider screen the
// extra columns go to the names, as far as the longest of them needs and at
// most half of the extra columns, and the rest to the descriptions; the
// size, date and time keep their widths between the two.

#include <string>

#include "catalogue/records.h"

namespace notix {

struct RowLayout {
  int NameWidth = 12;
  int DescColumn = 40;  // where the description starts
  int DescWidth = 41;   // from there to the screen's right edge
};

RowLayout LayOutRows(const EntryTable& rows, int screenColumns);

// The text of `row` under `layout`: its name in the name columns (cut with
// a mark where it is wider), its fields, and as much of its description as
// the rest of the row holds.
std::string RowText(const ListEntry& row, const RowLayout& layout);

// Whether the name columns of `layout` show only part of the row's name.
bool NameIsCut(const ListEntry& row, const RowLayout& layout);

}  // namespace notix
