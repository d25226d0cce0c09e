#pragma once
// What a field of a fixed number of cells shows of a text that may be wider
// than it: a window on the text that keeps the cursor in view. A mark in the
// field's first cell says that text lies beyond its left edge, a mark in its
// last cell that text lies beyond its right edge; text that fits is shown
// whole, with no mark (codepage/overflow_marks.h).
//
// Glyphs are counted as codepage/text_columns.h splits text: a character
// with the characters that join it.

#include <string>
#include <string_view>

#include "codepage/overflow_marks.h"

namespace notix {

struct FieldView {
  int First = 0;       // the first glyph shown
  std::string Cells;   // UTF-8 that takes exactly the field's cells, marks included
  int CursorCell = 0;  // where the cursor stands: 0 for the field's first cell
};

// The view of `text` in a field of `cells` cells, the cursor before glyph
// `cursor` (the glyph count for after the last). `first` is the glyph the
// field showed first until now (0 for a field just opened): the window moves
// from there only as far as the cursor needs, so that it does not jump at
// every key, and never leaves cells blank on its right while text lies
// hidden on its left.
FieldView ViewField(std::string_view text, int cursor, int first, int cells);

// What a field shows of `text` that is not being edited: its start, as the
// editor opens on it with the cursor at the start.
std::string FieldStart(std::string_view text, int cells);

}  // namespace notix
