#pragma once
// The virtual text screen: Rows() x 80 cells, each a code page 437
// character and an attribute byte (low nibble foreground, high nibble
// background; with blinking off, bit 7 is a bright background). Every screen
// operation of the program writes here; the terminal presenter shows it.
//
// Rows and columns count from 1. Window coordinates are absolute screen
// positions; GotoXY / WhereX / WhereY are relative to the current window,
// as text output is.
//
// Before the program first clears the screen on a terminal, nothing is
// drawn: text output goes to the plain sink as ordinary lines.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace notix {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kNormal, kInsert };  // underline; block (insert mode)

struct Window {
  int left = 1, top = 1, right = 80, bottom = 25;  // absolute, inclusive
};

class Screen {
 public:
  static constexpr int kColumns = 80;

  Screen(int rows, uint8_t startAttr);

  int Rows() const { return rows_; }

  // --- Cells ---------------------------------------------------------------
  const Cell& At(int row, int col) const;
  // The row's 80 cells, one after another (for the presenter's comparisons).
  const Cell* RowCells(int row) const { return &At(row, 1); }
  // The characters of a row, 80 of them (for tests and the presenter).
  std::string RowText(int row) const;
  // Writes `text` from (row, col) in `attr`, cut at column 80; a whole row
  // in one call. The cursor does not move.
  void WriteAt(int row, int col, std::string_view text, uint8_t attr);
  void FillAt(int row, int col, int count, uint8_t ch, uint8_t attr);

  // --- Text window and text output ----------------------------------------
  // Sets the window; the cursor goes to its top-left corner.
  void SetWindow(int left, int top, int right, int bottom);
  const Window& CurrentWindow() const { return window_; }
  void SetTextAttr(uint8_t attr) { textAttr_ = attr; }
  uint8_t TextAttr() const { return textAttr_; }
  // Fills the window with blanks in TextAttr; the cursor goes to its
  // top-left corner. On a terminal, the first clear starts the drawing.
  void ClearWindow();
  // Writes at the cursor in TextAttr, wrapping at the window's right edge
  // (after a character in the last column the cursor is at the start of the
  // next row, the window scrolling up when that was its last row).
  void Write(std::string_view text);
  // A line end: the cursor goes to the start of the next window row; on the
  // window's last row the window scrolls up one row instead.
  void LineEnd();
  void WriteLine(std::string_view text) {
    Write(text);
    LineEnd();
  }
  void GotoXY(int x, int y);  // window-relative
  // Puts the cursor on screen column x, row y whatever the window (the list
  // and the line editor place it in their rows); off-screen is ignored.
  void GotoXYAbs(int x, int y);
  int WhereX() const { return cursorCol_ - window_.left + 1; }
  int WhereY() const { return cursorRow_ - window_.top + 1; }

  // --- Cursor ---------------------------------------------------------------
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorCol_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }
  CursorShape CursorShapeNow() const { return shape_; }
  void SetBlinking(bool on) { blinking_ = on; }
  bool Blinking() const { return blinking_; }

  // --- Plain output before drawing ----------------------------------------
  // Receives text (code page 437) and "\n" for line ends while nothing is drawn.
  void SetPlainSink(std::function<void(std::string_view)> sink) { plainSink_ = std::move(sink); }
  // A terminal is attached: the next ClearWindow starts drawing.
  void AllowDrawing(bool allowed) { drawingAllowed_ = allowed; }
  bool Drawing() const { return drawing_; }

 private:
  void ScrollWindowUp();
  void AdvanceRow();
  Cell& CellAt(int row, int col);

  int rows_;
  std::vector<Cell> cells_;
  Window window_;
  uint8_t textAttr_;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  CursorShape shape_ = CursorShape::kNormal;
  bool blinking_ = true;
  bool drawingAllowed_ = false;
  bool drawing_ = false;
  std::function<void(std::string_view)> plainSink_;
};

}  // namespace notix
