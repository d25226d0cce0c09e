#include "kit/field_view.h"

#include <algorithm>
#include <vector>

#include "codepage/text_columns.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

// The glyphs of a text: where each starts (and where the text ends) and the
// columns each takes.
struct Glyphs {
  explicit Glyphs(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const Glyph glyph = NextGlyph(text, pos);
      Starts.push_back(pos);
      Columns.push_back(glyph.columns);
      pos += glyph.length;
    }
    Starts.push_back(text.size());
  }
  int Count() const { return static_cast<int>(Columns.size()); }

  std::vector<std::size_t> Starts;
  std::vector<int> Columns;
};

// The glyphs a window from glyph `first` shows: up to `Last`, in `Used`
// cells counting the left mark, and whether the right mark follows them.
struct Layout {
  int Last = 0;
  int Used = 0;
  bool MoreOnTheRight = false;
};

Layout LayOut(const Glyphs& glyphs, int first, int cells) {
  Layout layout{.Last = first, .Used = first > 0 ? 1 : 0};
  const auto width = [&glyphs](int glyph) {
    return glyphs.Columns[static_cast<std::size_t>(glyph)];
  };
  while (layout.Last < glyphs.Count() && layout.Used + width(layout.Last) <= cells) {
    layout.Used += width(layout.Last++);
  }
  if (layout.Last == glyphs.Count()) return layout;
  // The right mark takes the last cell.
  layout.MoreOnTheRight = true;
  while (layout.Last > first && layout.Used + 1 > cells) layout.Used -= width(--layout.Last);
  return layout;
}

// The cursor shows on its glyph, or after the last glyph in a free cell.
bool CursorShows(const Glyphs& glyphs, int first, int cursor, int cells) {
  if (cursor < first) return false;
  const Layout layout = LayOut(glyphs, first, cells);
  if (cursor < layout.Last) return true;
  return cursor == glyphs.Count() && !layout.MoreOnTheRight && layout.Used < cells;
}

// Whether the window from glyph `first` shows the rest of the text and a
// cell after it for the cursor.
bool ShowsTheEnd(const Glyphs& glyphs, int first, int cells) {
  const Layout layout = LayOut(glyphs, first, cells);
  return !layout.MoreOnTheRight && layout.Used < cells;
}

int FirstGlyphShown(const Glyphs& glyphs, int cursor, int first, int cells) {
  const auto shows = [&](int from) { return CursorShows(glyphs, from, cursor, cells); };
  if (!LayOut(glyphs, 0, cells).MoreOnTheRight && shows(0)) return 0;
  // Back to the cursor, or on until it shows.
  first = std::min(first, cursor);
  while (first < cursor && !shows(first)) ++first;
  // Text hidden on the left comes back into cells left blank on the right
  // (after a deletion at the end).
  while (first > 0 && ShowsTheEnd(glyphs, first - 1, cells)) --first;
  return first;
}

}  // namespace

FieldView ViewField(std::string_view text, int cursor, int first, int cells) {
  FieldView view;
  if (cells <= 0) return view;
  const Glyphs glyphs(text);
  cursor = std::clamp(cursor, 0, glyphs.Count());
  view.First = FirstGlyphShown(glyphs, cursor, std::clamp(first, 0, glyphs.Count()), cells);
  const Layout layout = LayOut(glyphs, view.First, cells);

  const auto at = [&glyphs](int glyph) { return glyphs.Starts[static_cast<std::size_t>(glyph)]; };
  if (view.First > 0) AppendUtf8(view.Cells, kMoreOnTheLeft);
  view.Cells.append(text.substr(at(view.First), at(layout.Last) - at(view.First)));
  // A wide glyph that does not fit before the right mark leaves a blank.
  const int blanks = cells - layout.Used - (layout.MoreOnTheRight ? 1 : 0);
  view.Cells.append(static_cast<std::size_t>(std::max(blanks, 0)), ' ');
  if (layout.MoreOnTheRight) AppendUtf8(view.Cells, kMoreOnTheRight);

  const std::string_view beforeCursor = text.substr(at(view.First), at(cursor) - at(view.First));
  view.CursorCell =
      std::min((view.First > 0 ? 1 : 0) + TextColumns(beforeCursor), std::max(cells - 1, 0));
  return view;
}

std::string FieldStart(std::string_view text, int cells) {
  // Plain ASCII, the most common text, is a cell a byte: no glyph table.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii || cells <= 0) return ViewField(text, 0, 0, cells).Cells;
  const auto width = static_cast<std::size_t>(cells);
  std::string shown(text.substr(0, text.size() <= width ? width : width - 1));
  if (text.size() <= width) {
    shown.append(width - text.size(), ' ');
  } else {
    AppendUtf8(shown, kMoreOnTheRight);
  }
  return shown;
}

}  // namespace notix
