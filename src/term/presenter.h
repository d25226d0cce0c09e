#pragma once
// Shows the virtual screen on a terminal: a record of what the terminal
// last showed, compared cell by cell with the screen at each present, so
// that only the differences are sent, with the fewest cursor moves and
// colour changes and the terminal's own shortcuts (erasing, repeating,
// inserting and deleting cells, scrolling rows that moved), in one write per
// frame. The start attribute takes the terminal's default colours. A
// frame's work grows with the rows the program wrote since the previous one
// (Screen::TakeWrittenRows), whatever the height of the screen: of those,
// rows whose cells are those of the previous frame are passed over by their
// version (Screen::RowVersion) or after a byte comparison; the search for
// moved rows and for blank rows at the bottom start from the rows that
// changed. Only the first frame, and a frame after a resize, look at every
// row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/screen.h"
#include "term/row_shift.h"
#include "term/terminal_caps.h"

namespace notix {

// When the terminal is given back: at the end of the run, once its last
// frame is out, or at any moment (a crash, a stop from the keyboard).
enum class EndingMoment { kAnyMoment, kAfterLastFrame };

class Presenter {
 public:
  using Sink = std::function<void(std::string_view)>;

  // `write` receives each frame in one piece. Glyphs go out as UTF-8 when
  // `utf8` is set (a wide glyph once, for both its cells), as ASCII
  // stand-ins otherwise (term/display_text.h).
  Presenter(TerminalCaps caps, bool utf8, Sink write, int termRows, int termCols);

  // The terminal's size changed: the next present redraws everything;
  // rows and columns beyond the new size are not drawn.
  void Resize(int termRows, int termCols);
  // The terminal's contents are unknown (after a resize or a suspend).
  void Invalidate() { fullRedraw_ = true; }

  // Shows `screen`. Nothing is drawn until the program first cleared it
  // (Screen::Drawing); the first frame after that clears the terminal and
  // draws every cell.
  void Present(const Screen& screen);

  // True once a frame was drawn.
  bool Drawn() const { return drawn_; }
  // The DECSCUSR style of the user's cursor, as the terminal told it: given
  // back at the end, and not sent again where the program's cursor looks
  // the same.
  void SetUsersCursorStyle(int style) { usersStyle_ = style; }
  // The terminal shows the user's cursor again (the program was stopped
  // and continued): the next frame sets the program's.
  void UsersCursorBack() { shapeShown_.reset(); }
  // Bytes that put the terminal back as the program found it: colours
  // reset and the user's cursor, and, with `keepsDrawing` (the drawing
  // stays on the user's screen, there being no alternate screen) once
  // something was drawn, the cursor at the start of the row below
  // everything drawn (scrolling when that is the bottom row). After the
  // last frame, colours known to be the terminal's defaults need no reset,
  // nor, with cursor styles, the cursor's visibility, which never changed;
  // a crash may come at any moment and resets both.
  std::string EndingBytes(bool keepsDrawing, EndingMoment moment = EndingMoment::kAnyMoment) const;
  // The size of the latest frame written, for measurements.
  std::size_t LastFrameBytes() const { return lastFrameBytes_; }

 private:
  // The terminal's own default colours, as a colour number beside the PC's
  // sixteen: they stand for the start attribute's light grey on black.
  static constexpr uint8_t kDefaultColor = 16;
  // The default colours in reverse video, for black on light grey: a bar
  // that stands out on a light terminal as on a dark one.
  static constexpr uint8_t kReverseColor = 17;
  static constexpr char32_t kBlank = U' ';

  // A cell as the terminal shows it: glyph (as the cell holds it, or its
  // ASCII stand-in) and effective colours (PC numbers, or kDefaultColor);
  // the foreground of a blank does not show.
  struct Look {
    char32_t Ch = 0;
    uint16_t Joined = 0;
    uint8_t Fg = 0;
    uint8_t Bg = 0;
    uint8_t Columns = 1;  // as Cell::Columns
    bool Known = false;
    bool operator==(const Look&) const = default;
  };
  // A blank in background `bg`, as the terminal shows it.
  static constexpr Look BlankLook(uint8_t bg) {
    return Look{.Ch = kBlank, .Fg = 0, .Bg = bg, .Known = true};
  }
  static bool IsBlank(const Look& look) { return look.Ch == kBlank && look.Joined == 0; }
  // The right half of the wide glyph `look`.
  static Look RightHalf(const Look& look) {
    return Look{.Ch = kWideRight, .Fg = look.Fg, .Bg = look.Bg, .Columns = 0, .Known = true};
  }
  // The bytes that write the glyph of `look`.
  static void AppendGlyph(std::string& out, const Look& look);
  // The colours the terminal writes with.
  struct Pen {
    uint8_t Fg = 0;
    uint8_t Bg = 0;
    bool Known = false;
  };
  using RowLooks = std::vector<Look>;  // a look for each column of the screen
  // What a row update may change, to try two ways of sending it.
  struct RowState {
    RowLooks Looks;
    Presenter::Pen Pen;  // qualified: the field bears the type's name
    int CurRow, CurCol;
    bool CurKnown;
  };

  // Makes `look` the look of `cell`. (Filled in place: a look returned
  // whole goes through memory a byte at a time and is read back at once,
  // which stalls, and a frame takes thousands.)
  void SetLook(Look& look, const Cell& cell, bool blinking) const;
  Look& Shown(int row, int col) {
    return shown_[static_cast<std::size_t>(row - 1) * stride_ + (col - 1)];
  }
  const Look& Shown(int row, int col) const {
    return shown_[static_cast<std::size_t>(row - 1) * stride_ + (col - 1)];
  }
  // True when writing `look` with the current pen shows it as it is.
  bool PenShows(const Look& look) const;
  void SetPen(std::string& out, const Look& look);
  // True when erasing with the pen set for the blank `look` leaves `look`.
  bool Erases(const Look& look) const;
  // What erasing with the current pen leaves; unknown when the terminal
  // may fill with another background.
  Look ErasedLook() const;
  // Cells `first` to `last` of the row are about to be written or erased:
  // the other half of a wide glyph they split is no longer known (a
  // terminal blanks it).
  void ForgetSplitGlyphs(int row, int first, int last);

  static std::string Repeat(const std::string& s, int n);
  // `count` times the one-cell or one-row form `one`, or the counted form
  // `many` where that is shorter or the only one.
  static std::string Times(const std::string& one, const std::string& many, int count);
  static std::optional<std::string> Shorter(std::optional<std::string> a,
                                            std::optional<std::string> b);

  // --- The cursor ------------------------------------------------------------
  // Moves the cursor by the shortest of the ways the terminal offers.
  void MoveTo(std::string& out, int row, int col);
  // Moves of at most `limit` bytes; none when all are longer.
  std::optional<std::string> HorizontalMove(int row, int fromCol, int toCol,
                                            std::size_t limit) const;
  std::optional<std::string> VerticalMove(int fromRow, int toRow, std::size_t limit) const;
  // Where the cursor stands after writing up to column `lastCol`: in the
  // terminal's last column it waits for the next character (or wraps at
  // once), so that where it stands is uncertain.
  void AfterWriting(int lastCol);
  void SetCursorShape(std::string& out, CursorShape shape);
  // The bytes that give the user's cursor back, after cursor visibility.
  std::string UsersCursorBytes() const;

  // --- Rows ------------------------------------------------------------------
  void WantedRow(const Screen& screen, int row, RowLooks& want) const;
  // True when the row's cells may differ from what the terminal shows.
  bool RowChanged(const Screen& screen, int row) const;
  void UpdateRow(std::string& out, int row, const RowLooks& want);
  // Sends the cells of the row that differ, erasing and repeating where
  // that is shorter.
  void WriteRowChanges(std::string& out, int row, const RowLooks& want);
  // The ways of sending cells from `col` on that WriteRowChanges tries
  // before writing them one by one; each sends only when it is shorter,
  // and answers whether it sent. Erasing to the end of the row (the rest
  // of the row being the blank at `col`), against writing up to `last`:
  bool EraseToRowEnd(std::string& out, int row, int col, int last, const RowLooks& want);
  // Erasing the `run` blanks at `col` (then moving on, when more cells up
  // to `last` follow):
  bool EraseCells(std::string& out, int row, int col, int run, int last, const Look& blank);
  // Repeating the character of `look` `run` times:
  bool RepeatCell(std::string& out, int row, int col, int run, const Look& look);
  void DrawCell(std::string& out, int row, int col, const Look& look);
  // Inserts (`count` > 0) or deletes cells at `col`, moving the rest of the row.
  void ShiftRowCells(std::string& out, int row, int col, int count, const RowLooks& want);
  // A shift of the rest of the row at the first changed cell that puts many
  // cells in place (as typing into a field does); 0 when there is none.
  int FindCellShift(int row, int col, const RowLooks& want) const;
  RowState SaveRow(int row) const;
  void RestoreRow(int row, const RowState& state);
  // What the frames need to know of a row of the record without looking
  // at its cells again: a hash of the drawn cells (kUnknownRow when one is
  // unknown), the background when they are all blanks of one (else
  // kNotBlank), and whether any cell shows more than a default blank.
  static constexpr uint8_t kNotBlank = 0xFF;
  struct RowSummary {
    uint64_t Hash = 0;  // unknown
    uint8_t BlankBg = kNotBlank;
    bool Inked = false;
  };
  RowSummary Summarize(const Look* looks) const;
  // Keeps the summary of a row of the record up to date.
  void NoteRow(int row);
  void SetSummary(int row, const RowSummary& summary);
  // Every row drawn shows `drawn`; the others are unknown.
  void ResetSummaries(const RowSummary& drawn);
  // The first of the rows up to `row` that are all blank in the background
  // of `row`, or all not blank, as the record shows them.
  int SameBlanksFrom(int row) const;

  // --- The rows of a frame -----------------------------------------------------
  // The rows to update in this frame, of those the program wrote (`written`;
  // none: every row) and those the previous frame could not complete.
  void FindDirtyRows(const Screen& screen, const std::optional<std::vector<int>>& written);
  void MarkDirty(int row);

  // --- The whole screen --------------------------------------------------------
  void StartFullRedraw(std::string& out, const Screen& screen);
  // Scrolls the terminal where that moves many rows into place at once.
  void ScrollMovedRows(std::string& out, const Screen& screen);
  // The run of rows of the frame that stand elsewhere on the terminal,
  // when enough rows changed that scrolling them may pay.
  std::optional<RowShift> FindMovedRows(const Screen& screen) const;
  // The two ways of moving rows `top` to `bottom` of the terminal by
  // `shift` (up when positive): within a scroll region (which leaves the
  // cursor unknown), and by deleting and inserting rows (which moves the
  // cursor as the record says).
  std::string ScrollRegion(int top, int bottom, int shift) const;
  std::string DeleteAndInsertRows(int top, int bottom, int shift);
  void MoveRowsInRecord(int top, int bottom, int shift, const Look& fill);
  // Erases to the end of the screen where the rest of the frame is blank.
  void ClearBottom(std::string& out, const Screen& screen);
  // The terminal's width and height are the screen's: erasing and moving
  // whole rows touch nothing beyond what is drawn.
  bool ExactFit() const { return rows_ == termRows_ && cols_ == termCols_; }

  TerminalCaps caps_;
  bool utf8_;
  Sink write_;
  int termRows_;
  int termCols_;

  // The record of what the terminal shows: the looks of the cells, and a
  // summary per row.
  std::vector<Look> shown_;
  std::vector<RowSummary> rowSummary_;
  // The hashes of the summaries, of the rows drawn, for the search for
  // moved rows; and the rows after which the next row's BlankBg differs.
  ShownRowHashes shownHashes_;
  std::set<int> blankBgEnds_;
  int shownRows_ = 0;              // rows of the virtual screen the record covers
  int stride_ = Screen::kColumns;  // and its columns
  // The screen's cells as the latest frame showed them, per row, where that
  // row of the terminal shows them exactly: a row whose cells are the same
  // again needs no look at all.
  std::vector<Cell> presentedCells_;
  std::vector<uint64_t> presentedVersions_;  // Screen::RowVersion of those cells
  std::vector<uint8_t> rowPresented_;
  bool presentedBlinking_ = false;
  std::vector<uint8_t> dirty_;       // rows to update in the frame being made
  std::vector<int> dirtyRows_;       // and the same in ascending order
  std::vector<int> unfinishedRows_;  // rows a frame could not complete (the corner)
  // What the screen gave the latest frame for taking the rows written
  // (Screen::TakeWrittenRows).
  uint64_t writtenTicket_ = 0;
  int rows_ = 0;  // rows and columns drawn in that frame
  int cols_ = 0;
  bool drawn_ = false;
  bool fullRedraw_ = true;

  // The terminal's cursor and pen as the frames left them.
  int curRow_ = 1;
  int curCol_ = 1;
  bool curKnown_ = false;
  Pen pen_;
  std::optional<CursorShape> shapeShown_;  // none: the user's own cursor
  int usersStyle_ = -1;                    // unknown
  int cursorRowShown_ = 0;                 // the screen's cursor at the latest frame
  int cursorColShown_ = 0;
  std::size_t lastFrameBytes_ = 0;
};

}  // namespace notix
