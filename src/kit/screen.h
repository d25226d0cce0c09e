#pragma once
// The virtual text screen: Rows() x Columns() cells (80 columns as the list
// was drawn for, more on a wider terminal), each a glyph (kit/glyph.h)
// and an attribute byte (low nibble foreground, high nibble background; with
// blinking off, bit 7 is a bright background). Every screen operation of the
// program writes here, in UTF-8; the terminal presenter shows it.
//
// A wide glyph (CJK, most emoji) takes its cell and the next. Nothing is
// ever drawn past the right end of what is written into (the row, the
// window, the columns given): a wide glyph that would straddle that end is a
// blank instead. A write over either half of a wide glyph leaves a blank in
// its other half.
//
// Rows and columns count from 1, and every position is given row first,
// then column. Window corners and the cursor are absolute screen positions;
// text output flows within the current window.
//
// Before the program first clears the screen on a terminal, nothing is
// drawn: text output goes to the plain sink as ordinary lines.
//
// What the program shows at its end (messages, the usage text, the exit
// banner) is kept apart from the screen the user worked on, so that the
// terminal can leave that screen and print the ending as ordinary output.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace notix {

struct Cell {
  // The glyph's character; kWideRight in the right half of a wide glyph.
  char32_t Ch = U' ';
  uint8_t Attr = 0x07;
  // 1; 2 in the left half of a wide glyph, 0 in its right half.
  uint8_t Columns = 1;
  uint16_t Joined = 0;  // the characters that join Ch (JoinedText); 0: none
  bool operator==(const Cell&) const = default;
};
// The presenter compares rows of cells as bytes, every frame.
static_assert(sizeof(Cell) == 8 && std::has_unique_object_representations_v<Cell>);
inline constexpr char32_t kWideRight = 0;

// The UTF-8 of the glyph `cell` shows, appended to `out`; nothing for the
// right half of a wide glyph.
void AppendCellText(std::string& out, const Cell& cell);

enum class CursorShape { kNormal, kInsert };  // underline; block (insert mode)

struct Window {
  int Top = 1, Left = 1, Bottom = 25, Right = 80;  // absolute, inclusive
};

class Screen {
 public:
  // The width of the screen the list was drawn for, and the least a screen
  // has.
  static constexpr int kColumns = 80;

  Screen(int rows, uint8_t startAttr, int columns = kColumns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The attribute the screen started with, in which new cells are blank.
  uint8_t StartAttr() const { return startAttr_; }
  // The screen takes `rows` rows (at least 1) and `columns` columns (at
  // least kColumns): the cells it keeps stay, new ones are blank in the
  // start attribute, and a wide glyph that the new right edge splits is a
  // blank. The window is cut to the new size (one that reached the bottom or
  // the right edge still does); the cursor stays where it is, within the
  // screen.
  void Resize(int rows, int columns);

  // --- Cells ---------------------------------------------------------------
  const Cell& At(int row, int col) const;
  // The row's cells, one after another (for the presenter's comparisons).
  const Cell* RowCells(int row) const { return &At(row, 1); }
  // A number that changes whenever a cell of the row is written: a row
  // that shows the same number again has the same cells, so that the
  // presenter need not compare them.
  uint64_t RowVersion(int row) const { return rowVersions_[static_cast<std::size_t>(row - 1)]; }
  // The glyphs of a row, all its columns, in UTF-8 (for tests).
  std::string RowText(int row) const;
  // Writes the UTF-8 `text` from (row, col) in `attr`, cut at column
  // `lastCol` (at most the last column; 0: the last column); a whole row in
  // one call. Answers the column after the last one written. The cursor
  // does not move.
  int WriteAt(int row, int col, std::string_view text, uint8_t attr, int lastCol = 0);
  // Writes `text` into the `width` columns from (row, col), cut to them,
  // and blanks after it to their end.
  void WriteField(int row, int col, int width, std::string_view text, uint8_t attr);
  // `count` times the one-column character `ch` (any other shows as '?').
  void FillAt(int row, int col, int count, char32_t ch, uint8_t attr);

  // --- Text window and text output ----------------------------------------
  // Sets the window from its top-left to its bottom-right corner; the cursor
  // goes to the top-left one.
  void SetWindow(int top, int left, int bottom, int right);
  const Window& CurrentWindow() const { return window_; }
  void SetTextAttr(uint8_t attr) { textAttr_ = attr; }
  uint8_t TextAttr() const { return textAttr_; }
  // Fills the window with blanks in TextAttr; the cursor goes to its
  // top-left corner. On a terminal, the first clear starts the drawing.
  void ClearWindow();
  // Writes the UTF-8 `text` at the cursor in TextAttr, wrapping at the
  // window's right edge (after a character in the last column the cursor is
  // at the start of the next row, the window scrolling up when that was its
  // last row; a wide glyph that would straddle the edge leaves a blank there
  // and goes to the next row).
  void Write(std::string_view text);
  // A line end: the cursor goes to the start of the next window row; on the
  // window's last row the window scrolls up one row instead.
  void LineEnd();
  void WriteLine(std::string_view text) {
    Write(text);
    LineEnd();
  }

  // --- Cursor ---------------------------------------------------------------
  // Puts the cursor on (row, col) whatever the window (the list and the line
  // editor place it in their rows); off-screen is ignored.
  void MoveCursor(int row, int col);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorCol_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }
  CursorShape CursorShapeNow() const { return shape_; }
  void SetBlinking(bool on) { blinking_ = on; }
  bool Blinking() const { return blinking_; }

  // --- Requests to whoever shows the screen ---------------------------------
  // Rings the terminal's bell (at the next showing of the screen).
  void Bell() { ++bells_; }
  // Asks for the whole screen to be drawn again, whatever the terminal is
  // believed to show.
  void RequestRedraw() { ++redraws_; }
  // How many of each were asked for so far; the presenter acts on the
  // increase.
  unsigned Bells() const { return bells_; }
  unsigned RedrawRequests() const { return redraws_; }
  // Whether whoever shows the screen can show it now: a terminal too small
  // for it shows a notice instead. Meanwhile the program takes no key that
  // would change what the user cannot see.
  void SetVisible(bool visible) { visible_ = visible; }
  bool Visible() const { return visible_; }

  // --- The ending -------------------------------------------------------------
  // What follows is the ending. From here on, clearing the whole screen starts
  // a fresh page for the ending instead of taking over the terminal, and
  // text written onto a drawn screen is also kept as lines.
  void BeginEnding();
  // What the ending showed, to be printed at the terminal's cursor: the rows
  // of the page when it cleared the screen (those that scrolled off its top
  // first, down to the last row holding anything), else the lines it wrote
  // onto the drawn screen. Trailing blanks in the start attribute are left
  // out. Empty when everything went to the plain sink.
  std::vector<std::vector<Cell>> EndingLines() const;
  // The ending cleared the screen and draws on a page of its own.
  bool EndingPage() const { return endingPage_; }

  // --- Plain output before drawing ----------------------------------------
  // Receives text (UTF-8) and "\n" for line ends while nothing is drawn.
  void SetPlainSink(std::function<void(std::string_view)> sink) { plainSink_ = std::move(sink); }
  // A terminal is attached: the next ClearWindow starts drawing.
  void AllowDrawing(bool allowed) { drawingAllowed_ = allowed; }
  bool Drawing() const { return drawing_; }

 private:
  void ScrollWindowUp();
  void AdvanceRow();
  Cell& CellAt(int row, int col);
  // Puts `cell` (one or two columns wide) at (row, col), with the right
  // half of a wide one, blanking the halves of wide glyphs it breaks.
  void PutCell(int row, int col, const Cell& cell);
  // After a block of cells from `left` to `right` was replaced, blanks the
  // halves of wide glyphs that its edges split.
  void MendEdges(int row, int left, int right);
  // Writes one glyph at the cursor and moves the cursor on.
  void WriteGlyph(const Cell& cell);
  // Text goes to the cells (else to the plain sink).
  bool ShowsCells() const { return drawing_ || endingPage_; }
  bool WindowIsWholeScreen() const;
  void TrimBlanks(std::vector<Cell>& cells) const;
  std::vector<Cell> TrimmedRow(int row) const;

  int rows_;
  int columns_;
  uint8_t startAttr_;
  std::vector<Cell> cells_;
  std::vector<uint64_t> rowVersions_;
  Window window_;
  uint8_t textAttr_;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  CursorShape shape_ = CursorShape::kNormal;
  bool blinking_ = true;
  bool drawingAllowed_ = false;
  bool drawing_ = false;
  std::function<void(std::string_view)> plainSink_;
  unsigned bells_ = 0;
  unsigned redraws_ = 0;
  bool visible_ = true;
  bool ending_ = false;
  bool endingPage_ = false;
  bool endingLineOpen_ = false;
  std::vector<std::vector<Cell>> endingScrolledOff_;  // page rows gone over the top
  std::vector<std::vector<Cell>> endingText_;         // lines written onto the drawn screen
};

}  // namespace notix
