#include "kit/screen.h"

#include <algorithm>
#include <cassert>

namespace notix {

Screen::Screen(int rows, uint8_t startAttr)
    : rows_(rows),
      startAttr_(startAttr),
      cells_(static_cast<std::size_t>(rows) * kColumns, Cell{' ', startAttr}),
      window_{.Top = 1, .Left = 1, .Bottom = rows, .Right = kColumns},
      textAttr_(startAttr) {}

void Screen::Resize(int rows) {
  rows = std::max(rows, 1);
  // A window that reached the bottom of the screen still does.
  const bool windowAtBottom = window_.Bottom == rows_;
  rows_ = rows;
  cells_.resize(static_cast<std::size_t>(rows) * kColumns, Cell{' ', startAttr_});
  window_.Top = std::min(window_.Top, rows);
  window_.Bottom = windowAtBottom ? rows : std::clamp(window_.Bottom, window_.Top, rows);
  cursorRow_ = std::min(cursorRow_, rows);
}

Cell& Screen::CellAt(int row, int col) {
  assert(row >= 1 && row <= rows_ && col >= 1 && col <= kColumns);
  return cells_[static_cast<std::size_t>(row - 1) * kColumns + (col - 1)];
}

const Cell& Screen::At(int row, int col) const {
  return const_cast<Screen*>(this)->CellAt(row, col);
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= kColumns; ++col) text.push_back(static_cast<char>(At(row, col).Ch));
  return text;
}

void Screen::WriteAt(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > rows_ || col < 1) return;
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kColumns; ++i) {
    CellAt(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

void Screen::FillAt(int row, int col, int count, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > rows_ || col < 1) return;
  for (int c = col; c < col + count && c <= kColumns; ++c) CellAt(row, c) = Cell{ch, attr};
}

void Screen::SetWindow(int top, int left, int bottom, int right) {
  top = std::clamp(top, 1, rows_);
  left = std::clamp(left, 1, kColumns);
  bottom = std::clamp(bottom, top, rows_);
  right = std::clamp(right, left, kColumns);
  window_ = Window{.Top = top, .Left = left, .Bottom = bottom, .Right = right};
  cursorRow_ = top;
  cursorCol_ = left;
}

bool Screen::WindowIsWholeScreen() const {
  return window_.Left == 1 && window_.Top == 1 && window_.Right == kColumns &&
         window_.Bottom == rows_;
}

void Screen::ClearWindow() {
  if (ending_) {
    // The ending never takes the terminal over: it starts a page of its own.
    if (drawingAllowed_ && WindowIsWholeScreen()) {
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
  if (endingPage_ && window_.Top == 1 && window_.Left == 1 && window_.Right == kColumns) {
    endingScrolledOff_.push_back(TrimmedRow(1));
  }
  for (int row = window_.Top; row < window_.Bottom; ++row) {
    for (int col = window_.Left; col <= window_.Right; ++col)
      CellAt(row, col) = CellAt(row + 1, col);
  }
  FillAt(window_.Bottom, window_.Left, window_.Right - window_.Left + 1, ' ', textAttr_);
}

void Screen::AdvanceRow() {
  cursorCol_ = window_.Left;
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
  if (ending_ && !endingPage_) {
    if (!endingLineOpen_) endingText_.emplace_back();
    endingLineOpen_ = true;
    for (char c : text) endingText_.back().push_back(Cell{static_cast<uint8_t>(c), textAttr_});
  }
  for (char c : text) {
    CellAt(cursorRow_, cursorCol_) = Cell{static_cast<uint8_t>(c), textAttr_};
    if (cursorCol_ >= window_.Right) {
      AdvanceRow();
    } else {
      ++cursorCol_;
    }
  }
}

void Screen::LineEnd() {
  if (!ShowsCells()) {
    if (plainSink_) plainSink_("\n");
    return;
  }
  if (ending_ && !endingPage_) {
    if (!endingLineOpen_) endingText_.emplace_back();
    endingLineOpen_ = false;
  }
  AdvanceRow();
}

void Screen::MoveCursor(int row, int col) {
  if (row < 1 || row > rows_ || col < 1 || col > kColumns) return;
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
  while (!cells.empty() && (cells.back().Ch == ' ' || cells.back().Ch == 0) &&
         cells.back().Attr == startAttr_) {
    cells.pop_back();
  }
}

std::vector<Cell> Screen::TrimmedRow(int row) const {
  std::vector<Cell> cells(cells_.begin() + static_cast<std::ptrdiff_t>(row - 1) * kColumns,
                          cells_.begin() + static_cast<std::ptrdiff_t>(row) * kColumns);
  TrimBlanks(cells);
  return cells;
}

std::vector<std::vector<Cell>> Screen::EndingLines() const {
  if (!endingPage_) {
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
  std::vector<std::vector<Cell>> lines = endingScrolledOff_;
  for (int row = 1; row <= lowest; ++row) lines.push_back(TrimmedRow(row));
  return lines;
}

}  // namespace notix
