/*
 * Keeps a grid of character cells and attributes, numbered from row 1 and column 1. A wide
 * character takes a left half with Columns 2 and a right-half marker with Columns 0. PutCell and
 * MendEdges blank any half left without its partner. Every mutable cell access stamps the row with
 * a fresh version from one counter shared by all screens. Write and LineEnd print through a text
 * window that wraps and scrolls. After BeginEnding they also collect lines, or a whole ending
 * page, for EndingLines.
 */
#include "kit/screen.h"

#include <algorithm>
#include <cassert>

#include "codepage/text_columns.h"
#include "codepage/utf8.h"
#include "kit/glyph.h"

namespace notix {
namespace {

Cell CellOf(const CellGlyph& glyph, uint8_t attr) {
  return Cell{.Ch = glyph.Ch,
              .Attr = attr,
              .Columns = static_cast<uint8_t>(glyph.Columns),
              .Joined = glyph.Joined};
}

Cell Blank(uint8_t attr) { return Cell{.Ch = U' ', .Attr = attr}; }

// Row versions are numbered across every screen, so that a version stands
// for the same cells wherever it is seen.
uint64_t NextRowVersion() {
  static uint64_t version = 0;
  return ++version;
}

}  // namespace

void AppendCellText(std::string& out, const Cell& cell) {
  // A right half adds nothing, so a wide character is appended once, from its left half, followed
  // by its joined characters.
  if (cell.Columns == 0) return;
  AppendUtf8(out, cell.Ch);
  if (cell.Joined != 0) out += JoinedText(cell.Joined);
}

// Columns never go below kColumns. Every row starts with one shared version.
Screen::Screen(int rows, uint8_t startAttr, int columns)
    : rows_(rows),
      columns_(std::max(columns, kColumns)),
      startAttr_(startAttr),
      cells_(static_cast<std::size_t>(rows) * columns_, Blank(startAttr)),
      rowVersions_(static_cast<std::size_t>(rows), NextRowVersion()),
      window_{.Top = 1, .Left = 1, .Bottom = rows, .Right = columns_},
      textAttr_(startAttr) {}

void Screen::Resize(int rows, int columns) {
  rows = std::max(rows, 1);
  columns = std::max(columns, kColumns);
  // A window that reached the bottom or the right edge of the screen still
  // does.
  const bool windowAtBottom = window_.Bottom == rows_;
  const bool windowAtRight = window_.Right == columns_;
  // A new width changes the row stride, so rows are copied one by one at the old row count. The
  // row count is changed after that by a plain resize at the new stride.
  if (columns != columns_) {
    std::vector<Cell> cells(static_cast<std::size_t>(rows_) * columns, Blank(startAttr_));
    const int kept = std::min(columns, columns_);
    for (int row = 0; row < rows_; ++row) {
      std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns_, kept,
                  cells.begin() + static_cast<std::ptrdiff_t>(row) * columns);
    }
    cells_ = std::move(cells);
    columns_ = columns;
    // Narrowing can leave a left half in the last kept column, and MendEdges blanks it. Going
    // through CellAt also gives each row a new version.
    for (int row = 1; row <= rows_; ++row) MendEdges(row, 1, kept);
  }
  rows_ = rows;
  // Rows added at the bottom are blank in the start attribute and share one fresh version. Removed
  // rows go from the bottom.
  cells_.resize(static_cast<std::size_t>(rows) * columns_, Blank(startAttr_));
  rowVersions_.resize(static_cast<std::size_t>(rows), NextRowVersion());
  window_.Top = std::min(window_.Top, rows);
  window_.Bottom = windowAtBottom ? rows : std::clamp(window_.Bottom, window_.Top, rows);
  window_.Left = std::min(window_.Left, columns_);
  window_.Right = windowAtRight ? columns_ : std::clamp(window_.Right, window_.Left, columns_);
  cursorRow_ = std::min(cursorRow_, rows);
  cursorCol_ = std::min(cursorCol_, columns_);
}

Cell& Screen::CellAt(int row, int col) {
  assert(row >= 1 && row <= rows_ && col >= 1 && col <= columns_);
  // Any mutable access counts as a change, even when the caller only reads through it, as
  // MendEdges does.
  rowVersions_[static_cast<std::size_t>(row - 1)] = NextRowVersion();
  return cells_[static_cast<std::size_t>(row - 1) * columns_ + (col - 1)];
}

const Cell& Screen::At(int row, int col) const {
  assert(row >= 1 && row <= rows_ && col >= 1 && col <= columns_);
  return cells_[static_cast<std::size_t>(row - 1) * columns_ + (col - 1)];
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= columns_; ++col) AppendCellText(text, At(row, col));
  return text;
}

void Screen::PutCell(int row, int col, const Cell& cell) {
  const int last = col + cell.Columns - 1;
  assert(cell.Columns >= 1 && last <= columns_);
  Cell& first = CellAt(row, col);
  // A right half being overwritten would orphan its left half, so that half is blanked and keeps
  // its attribute. A wide character in columns 5 and 6 overwritten at 6 blanks column 5.
  if (first.Columns == 0 && col > 1) CellAt(row, col - 1) = Blank(CellAt(row, col - 1).Attr);
  const Cell& end = CellAt(row, last);
  // Checked before `first` is assigned, because for a narrow cell `end` is the same cell. A wide
  // character in columns 4 and 5 overwritten by a wide one at 3 blanks column 5.
  if (end.Columns == 2 && last < columns_) CellAt(row, last + 1) = Blank(end.Attr);
  first = cell;
  if (cell.Columns == 2) {
    CellAt(row, col + 1) = Cell{.Ch = kWideRight, .Attr = cell.Attr, .Columns = 0};
  }
}

// Repairs the block of columns left to right after cells were copied into it, blanking wide
// characters split by its edges on both sides.
void Screen::MendEdges(int row, int left, int right) {
  auto blank = [this, row](int col) { CellAt(row, col) = Blank(CellAt(row, col).Attr); };
  // A right half at the left edge came without its left half; a left half
  // just outside lost its right half.
  if (CellAt(row, left).Columns == 0) blank(left);
  if (left > 1 && CellAt(row, left - 1).Columns == 2) blank(left - 1);
  // A left half at the right edge would reach past it; a right half just
  // outside lost its left half.
  if (CellAt(row, right).Columns == 2) blank(right);
  if (right < columns_ && CellAt(row, right + 1).Columns == 0) blank(right + 1);
}

int Screen::WriteAt(int row, int col, std::string_view text, uint8_t attr, int lastCol) {
  // For an off-screen start, nothing is written and the start column is returned.
  if (row < 1 || row > rows_ || col < 1) return col;
  // A lastCol of 0 means the screen's last column.
  lastCol = lastCol == 0 ? columns_ : std::min(lastCol, columns_);
  for (std::size_t pos = 0; pos < text.size() && col <= lastCol;) {
    const CellGlyph glyph = ReadCellGlyph(text, pos);
    pos += glyph.Length;
    if (glyph.Columns == 0) continue;
    // A wide glyph with one column too few: a blank takes the last column and writing stops. With
    // lastCol 80 and col 80, column 80 is blanked and 81 is returned.
    if (col + glyph.Columns - 1 > lastCol) {
      PutCell(row, col++, Blank(attr));
      break;
    }
    PutCell(row, col, CellOf(glyph, attr));
    col += glyph.Columns;
  }
  return col;
}

void Screen::WriteField(int row, int col, int width, std::string_view text, uint8_t attr) {
  const int lastCol = col + width - 1;
  const int end = WriteAt(row, col, text, attr, lastCol);
  // When the text filled the field, end is lastCol + 1 and the count is 0, so nothing is filled.
  FillAt(row, end, lastCol - end + 1, U' ', attr);
}

void Screen::FillAt(int row, int col, int count, char32_t ch, uint8_t attr) {
  if (row < 1 || row > rows_ || col < 1) return;
  // A character of another width would not fill one cell a column.
  const char32_t shown = VisibleChar(ch);
  const Cell cell{.Ch = CharColumns(shown) == 1 ? shown : U'?', .Attr = attr};
  // Stops at the screen's edge. A count of 0 or less fills nothing.
  for (int c = col; c < col + count && c <= columns_; ++c) PutCell(row, c, cell);
}

void Screen::SetWindow(int top, int left, int bottom, int right) {
  // Any rectangle is made valid inside the screen, with bottom not above top and right not left of
  // left.
  top = std::clamp(top, 1, rows_);
  left = std::clamp(left, 1, columns_);
  bottom = std::clamp(bottom, top, rows_);
  right = std::clamp(right, left, columns_);
  window_ = Window{.Top = top, .Left = left, .Bottom = bottom, .Right = right};
  cursorRow_ = top;
  cursorCol_ = left;
}

bool Screen::WindowIsWholeScreen() const {
  return window_.Left == 1 && window_.Top == 1 && window_.Right == columns_ &&
         window_.Bottom == rows_;
}

void Screen::ClearWindow() {
  if (ending_) {
    // The ending never takes the terminal over: it starts a page of its own.
    if (drawingAllowed_ && WindowIsWholeScreen()) {
      // Starting a page drops the scrolled-off rows and the lines kept so far, so EndingLines
      // reports only the page.
      endingPage_ = true;
      endingScrolledOff_.clear();
      endingText_.clear();
    }
  } else if (drawingAllowed_) {
    drawing_ = true;
  }
  for (int row = window_.Top; row <= window_.Bottom; ++row) {
    FillAt(row, window_.Left, window_.Right - window_.Left + 1, ' ', textAttr_);
  }
  cursorRow_ = window_.Top;
  cursorCol_ = window_.Left;
}

void Screen::ScrollWindowUp() {
  // The ending's page is printed as ordinary output, which keeps what
  // scrolls off the top.
  if (endingPage_ && window_.Top == 1 && window_.Left == 1 && window_.Right == columns_) {
    // Saved before the copy below overwrites row 1.
    endingScrolledOff_.push_back(TrimmedRow(1));
  }
  for (int row = window_.Top; row < window_.Bottom; ++row) {
    for (int col = window_.Left; col <= window_.Right; ++col) CellAt(row, col) = At(row + 1, col);
    // The window's side edges can split a wide character brought up from below.
    MendEdges(row, window_.Left, window_.Right);
  }
  FillAt(window_.Bottom, window_.Left, window_.Right - window_.Left + 1, ' ', textAttr_);
}

void Screen::AdvanceRow() {
  cursorCol_ = window_.Left;
  // At the window's bottom the window scrolls and the cursor stays on the bottom row.
  if (cursorRow_ >= window_.Bottom) {
    ScrollWindowUp();
  } else {
    ++cursorRow_;
  }
}

void Screen::Write(std::string_view text) {
  if (!ShowsCells()) {
    if (plainSink_) plainSink_(text);
    return;
  }
  // Outside an ending page, printed cells are also kept line by line. A write opens a line, and it
  // stays open until LineEnd.
  const bool keepsLine = ending_ && !endingPage_;
  if (keepsLine && !endingLineOpen_) endingText_.emplace_back();
  endingLineOpen_ = endingLineOpen_ || keepsLine;
  for (std::size_t pos = 0; pos < text.size();) {
    const CellGlyph glyph = ReadCellGlyph(text, pos);
    pos += glyph.Length;
    if (glyph.Columns == 0) continue;
    const Cell cell = CellOf(glyph, textAttr_);
    if (keepsLine) {
      endingText_.back().push_back(cell);
      // The right half is kept too, so a kept line has one cell per column.
      if (cell.Columns == 2) endingText_.back().push_back(Cell{kWideRight, textAttr_, 0});
    }
    WriteGlyph(cell);
  }
}

void Screen::WriteGlyph(const Cell& cell) {
  if (cell.Columns == 2 && cursorCol_ >= window_.Right) {
    // It would straddle the window's edge: a blank there, and the glyph on
    // the next row, unless the window is one column wide.
    const bool fitsNextRow = window_.Left < window_.Right;
    // The blank fills the last column and wraps the cursor, so the retried glyph lands at the
    // window's left on the next row. In a one-column window the glyph is dropped.
    WriteGlyph(Blank(cell.Attr));
    if (fitsNextRow) WriteGlyph(cell);
    return;
  }
  PutCell(cursorRow_, cursorCol_, cell);
  cursorCol_ += cell.Columns;
  if (cursorCol_ > window_.Right) AdvanceRow();
}

void Screen::LineEnd() {
  if (!ShowsCells()) {
    if (plainSink_) plainSink_("\n");
    return;
  }
  if (ending_ && !endingPage_) {
    // A line end with nothing written since the previous one keeps an empty line.
    if (!endingLineOpen_) endingText_.emplace_back();
    endingLineOpen_ = false;
  }
  AdvanceRow();
}

void Screen::MoveCursor(int row, int col) {
  // Positions outside the screen are ignored. The window does not limit them.
  if (row < 1 || row > rows_ || col < 1 || col > columns_) return;
  cursorRow_ = row;
  cursorCol_ = col;
}

void Screen::BeginEnding() {
  ending_ = true;
  endingPage_ = false;
  endingLineOpen_ = false;
  endingScrolledOff_.clear();
  endingText_.clear();
}

void Screen::TrimBlanks(std::vector<Cell>& cells) const {
  // Trailing blanks in the start attribute look like nothing at all.
  while (!cells.empty() && cells.back() == Blank(startAttr_)) {
    cells.pop_back();
  }
}

std::vector<Cell> Screen::TrimmedRow(int row) const {
  std::vector<Cell> cells(cells_.begin() + static_cast<std::ptrdiff_t>(row - 1) * columns_,
                          cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns_);
  TrimBlanks(cells);
  return cells;
}

std::vector<std::vector<Cell>> Screen::EndingLines() const {
  if (!endingPage_) {
    // Without a page, the result is the printed lines, each trimmed.
    std::vector<std::vector<Cell>> lines = endingText_;
    for (std::vector<Cell>& line : lines) TrimBlanks(line);
    return lines;
  }
  // Down to the last row that holds anything, and to the cursor's row unless
  // a line end has just left the cursor at the start of its row.
  int lowest = cursorCol_ == window_.Left ? cursorRow_ - 1 : cursorRow_;
  for (int row = rows_; row > lowest; --row) {
    if (!TrimmedRow(row).empty()) {
      lowest = row;
      break;
    }
  }
  // The rows that scrolled off come first, then the screen rows from the top.
  std::vector<std::vector<Cell>> lines = endingScrolledOff_;
  for (int row = 1; row <= lowest; ++row) lines.push_back(TrimmedRow(row));
  return lines;
}

}  // namespace notix
