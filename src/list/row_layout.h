#pragma once
// How the list lays its rows out for the width of the screen. At 80 columns
// a row shows as its 80-column line (ListEntry::Line) with the start of its
// description in a field of 41 cells. On a wider screen the
// extra columns go to the names, as far as the longest of them needs and at
// most half of the extra columns, and the rest to the descriptions; the
// size, date and time keep their widths between the two.

#include <string>

#include "catalogue/records.h"

namespace notix {

// The layout of an 80-column screen unless LayOutRows says otherwise.
struct RowLayout {
  int NameWidth = 12;
  int DescColumn = 40;  // where the description field starts
  // The field's cells, from there to the screen's right edge. The last one
  // holds the cursor after a text that fills the others, or the mark that
  // more of the description lies beyond it (kit/field_view.h).
  int DescWidth = 41;
};

RowLayout LayOutRows(const EntryTable& rows, int screenColumns);

// The text of `row` under `layout`, UTF-8: its name in the name columns
// (cut with a mark where it is wider), its fields, and the start of its
// description as its field shows it, with the mark where more of it lies
// beyond the field.
std::string RowText(const ListEntry& row, const RowLayout& layout);

// A row as the 80-column list shows it, which the listing prints at any
// width of the terminal.
std::string ShownRow(const ListEntry& row);

// Whether the name columns of `layout` show only part of the row's name.
bool NameIsCut(const ListEntry& row, const RowLayout& layout);

}  // namespace notix
