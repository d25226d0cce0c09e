#include "kit/screen.h"

#include <algorithm>
#include <cassert>

namespace notix {

Screen::Screen(int rows, uint8_t startAttr)
    : rows_(rows),
      startAttr_(startAttr),
      cells_(static_cast<std::size_t>(rows) * kColumns, Cell{' ', startAttr}),
      window_{1, 1, kColumns, rows},
      textAttr_(startAttr) {}

void Screen::Resize(int rows) {
  rows = std::max(rows, 1);
  // A window that reached the bottom of the screen still does.
  const bool windowAtBottom = window_.bottom == rows_;
  rows_ = rows;
  cells_.resize(static_cast<std::size_t>(rows) * kColumns, Cell{' ', startAttr_});
  window_.top = std::min(window_.top, rows);
  window_.bottom = windowAtBottom ? rows : std::clamp(window_.bottom, window_.top, rows);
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
  for (int col = 1; col <= kColumns; ++col) text.push_back(static_cast<char>(At(row, col).ch));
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

void Screen::SetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, left, kColumns);
  top = std::clamp(top, 1, rows_);
  bottom = std::clamp(bottom, top, rows_);
  window_ = Window{left, top, right, bottom};
  cursorRow_ = top;
  cursorCol_ = left;
}

bool Screen::WindowIsWholeScreen() const {
  return window_.left == 1 && window_.top == 1 && window_.right == kColumns &&
         window_.bottom == rows_;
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
  for (int row = window_.top; row <= window_.bottom; ++row) {
    FillAt(row, window_.left, window_.right - window_.left + 1, ' ', textAttr_);
  }
  cursorRow_ = window_.top;
  cursorCol_ = window_.left;
}

void Screen::ScrollWindowUp() {
  // The ending's page is printed as ordinary output, which keeps what
  // scrolls off the top.
  if (endingPage_ && window_.top == 1 && window_.left == 1 && window_.right == kColumns) {
    endingScrolledOff_.push_back(TrimmedRow(1));
  }
  for (int row = window_.top; row < window_.bottom; ++row) {
    for (int col = window_.left; col <= window_.right; ++col)
      CellAt(row, col) = CellAt(row + 1, col);
  }
  FillAt(window_.bottom, window_.left, window_.right - window_.left + 1, ' ', textAttr_);
}

void Screen::AdvanceRow() {
  cursorCol_ = window_.left;
  if (cursorRow_ >= window_.bottom) {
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
    if (cursorCol_ >= window_.right) {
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

void Screen::GotoXY(int x, int y) {
  int col = window_.left + x - 1;
  int row = window_.top + y - 1;
  if (col < window_.left || col > window_.right || row < window_.top || row > window_.bottom) {
    return;  // outside the window: ignored, as the kit does
  }
  cursorCol_ = col;
  cursorRow_ = row;
}

void Screen::GotoXYAbs(int x, int y) {
  if (x < 1 || x > kColumns || y < 1 || y > rows_) return;
  cursorCol_ = x;
  cursorRow_ = y;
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
  while (!cells.empty() && (cells.back().ch == ' ' || cells.back().ch == 0) &&
         cells.back().attr == startAttr_) {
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
  int lowest = cursorCol_ == window_.left ? cursorRow_ - 1 : cursorRow_;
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
