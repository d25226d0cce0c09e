// The presenter's work on rows: the cells of a row that changed, sent with
// the fewest bytes (erasing, repeating, inserting and deleting cells where
// that is shorter), and whole rows that moved or went blank, scrolled or
// erased by the terminal itself.

#include <algorithm>
#include <cstring>

#include "term/presenter.h"
#include "term/terminfo.h"

namespace notix {
namespace {

using enum TermCap;

// Fewer moved rows are as cheap to write as to scroll.
constexpr int kLeastRowsWorthScrolling = 3;

}  // namespace

bool Presenter::RowChanged(const Screen& screen, int row) const {
  if (!rowPresented_[row - 1]) return true;
  if (presentedVersions_[row - 1] == screen.RowVersion(row)) return false;
  const Cell* before = &presentedCells_[static_cast<std::size_t>(row - 1) * stride_];
  return std::memcmp(before, screen.RowCells(row), sizeof(Cell) * cols_) != 0;
}

void Presenter::DrawCell(std::string& out, int row, int col, const Look& look) {
  const int last = col + look.Columns - 1;
  // A terminal that scrolls when its bottom-right cell is written gets
  // that cell only with automatic margins off, or not at all.
  const bool corner = row == termRows_ && last == termCols_;
  if (corner && caps_.Flag(kAm) && !caps_.Flag(kXenl)) {
    if (caps_[kRmam].empty() || caps_[kSmam].empty()) return;
    out += caps_[kRmam];
    MoveTo(out, row, col);
    SetPen(out, look);
    AppendGlyph(out, look);
    out += caps_[kSmam];
  } else {
    MoveTo(out, row, col);
    SetPen(out, look);
    AppendGlyph(out, look);
  }
  ForgetSplitGlyphs(row, col, last);
  Shown(row, col) = look;
  if (look.Columns == 2) Shown(row, col + 1) = RightHalf(look);
  AfterWriting(last);
}

void Presenter::WriteRowChanges(std::string& out, int row, const RowLooks& want) {
  int last = cols_;
  while (last >= 1 && Shown(row, last) == want[last - 1]) --last;
  const bool cornerScrolls =
      caps_.Flag(kAm) && !caps_.Flag(kXenl) && row == termRows_ && cols_ == termCols_;
  for (int c = 1; c <= last;) {
    const Look& look = want[c - 1];
    if (Shown(row, c) == look) {
      ++c;
      continue;
    }
    // A right half goes out with its left half, whose look the terminal
    // may have lost.
    if (look.Columns == 0 && c > 1) {
      DrawCell(out, row, c - 1, want[c - 2]);
      ++c;
      continue;
    }
    // The run of cells from here that look the same.
    int run = 1;
    while (c + run <= last && want[c + run - 1] == look) ++run;
    if (Erases(look)) {
      if (EraseToRowEnd(out, row, c, last, want)) return;
      if (EraseCells(out, row, c, run, last, look)) {
        c += run;
        continue;
      }
    }
    if (cornerScrolls && c + run - 1 == cols_) --run;  // the corner has its own way
    if (RepeatCell(out, row, c, run, look)) {
      c += run;
      continue;
    }
    DrawCell(out, row, c, look);
    c += look.Columns;
  }
}

bool Presenter::EraseToRowEnd(std::string& out, int row, int col, int last, const RowLooks& want) {
  const Look& blank = want[col - 1];
  int rest = col;
  while (rest <= cols_ && want[rest - 1] == blank) ++rest;
  if (rest <= cols_ || cols_ != termCols_ || caps_[kEl].empty() ||
      caps_[kEl].size() >= static_cast<std::size_t>(last - col + 1)) {
    return false;
  }
  // From the cursor, when the cells up to here are the same blanks.
  int from = col;
  while (curKnown_ && curRow_ == row && from > curCol_ && want[from - 2] == blank) --from;
  MoveTo(out, row, from);
  SetPen(out, blank);
  out += caps_[kEl];
  ForgetSplitGlyphs(row, from, cols_);
  for (int k = from; k <= cols_; ++k) Shown(row, k) = blank;
  return true;
}

bool Presenter::EraseCells(std::string& out, int row, int col, int run, int last,
                           const Look& blank) {
  if (run <= 1 || caps_[kEch].empty()) return false;
  const std::string erase = ExpandCap(caps_[kEch], run);
  // Erasing leaves the cursor where it is, writing moves it on.
  const std::size_t moveOn =
      col + run <= last ? (caps_[kCuf].empty() ? run : ExpandCap(caps_[kCuf], run).size()) : 0;
  if (erase.size() + moveOn >= static_cast<std::size_t>(run)) return false;
  MoveTo(out, row, col);
  SetPen(out, blank);
  out += erase;
  ForgetSplitGlyphs(row, col, col + run - 1);
  for (int k = col; k < col + run; ++k) Shown(row, k) = blank;
  return true;
}

bool Presenter::RepeatCell(std::string& out, int row, int col, int run, const Look& look) {
  // rep repeats one byte: a character UTF-8 sends in several cannot be.
  const bool oneByte = look.Ch < 0x80 && look.Joined == 0 && look.Columns == 1;
  if (run <= 1 || caps_[kRep].empty() || !oneByte) return false;
  const std::string repeat = ExpandCap(caps_[kRep], static_cast<int>(look.Ch), run);
  if (repeat.size() >= static_cast<std::size_t>(run)) return false;
  MoveTo(out, row, col);
  SetPen(out, look);
  out += repeat;
  ForgetSplitGlyphs(row, col, col + run - 1);
  for (int k = col; k < col + run; ++k) Shown(row, k) = look;
  AfterWriting(col + run - 1);
  return true;
}

int Presenter::FindCellShift(int row, int col, const RowLooks& want) const {
  // Enough cells to tell a shift from a coincidence.
  constexpr int kCellsToMatch = 4;
  constexpr int kLongestShift = 16;
  for (int k = 1; k <= kLongestShift && col + k + kCellsToMatch <= cols_ + 1; ++k) {
    for (int sign : {1, -1}) {
      bool matches = true;
      for (int i = 0; i < kCellsToMatch && matches; ++i) {
        // Inserted: the shown cell at c stands at c + k; deleted: the other way.
        const int c = col + k + i;
        matches = sign > 0 ? Shown(row, c - k) == want[c - 1] : Shown(row, c) == want[c - k - 1];
        matches = matches && Shown(row, c).Known && Shown(row, c - k).Known;
      }
      if (matches) return sign * k;
    }
  }
  return 0;
}

void Presenter::ShiftRowCells(std::string& out, int row, int col, int count, const RowLooks& want) {
  MoveTo(out, row, col);
  const int n = std::abs(count);
  if (count > 0) {
    out += n == 1 && !caps_[kIch1].empty() ? caps_[kIch1] : ExpandCap(caps_[kIch], n);
    for (int c = cols_; c >= col + n; --c) Shown(row, c) = Shown(row, c - n);
    for (int c = col; c < col + n; ++c) Shown(row, c) = ErasedLook();
  } else {
    // The cells that come in at the end of the row take the pen's background.
    if (Erases(want[cols_ - 1])) SetPen(out, want[cols_ - 1]);
    out += n == 1 && !caps_[kDch1].empty() ? caps_[kDch1] : ExpandCap(caps_[kDch], n);
    for (int c = col; c <= cols_ - n; ++c) Shown(row, c) = Shown(row, c + n);
    for (int c = cols_ - n + 1; c <= cols_; ++c) Shown(row, c) = ErasedLook();
  }
}

Presenter::RowState Presenter::SaveRow(int row) const {
  return RowState{.Looks = RowLooks(&Shown(row, 1), &Shown(row, 1) + stride_),
                  .Pen = pen_,
                  .CurRow = curRow_,
                  .CurCol = curCol_,
                  .CurKnown = curKnown_};
}

void Presenter::RestoreRow(int row, const RowState& state) {
  std::copy(state.Looks.begin(), state.Looks.end(), &Shown(row, 1));
  pen_ = state.Pen;
  curRow_ = state.CurRow;
  curCol_ = state.CurCol;
  curKnown_ = state.CurKnown;
}

void Presenter::UpdateRow(std::string& out, int row, const RowLooks& want) {
  int first = 1;
  while (first <= cols_ && Shown(row, first) == want[first - 1]) ++first;
  if (first > cols_) return;
  // Cells inserted or deleted move the rest of the row, which reaches the
  // terminal's right edge only when the screen is as wide. Terminals differ
  // on what a shift does to a wide glyph it splits: none is shifted.
  auto narrow = [](const Look& look) { return look.Columns == 1; };
  const bool canShift = cols_ == termCols_ && !caps_[kIch].empty() && !caps_[kDch].empty() &&
                        std::all_of(want.begin(), want.end(), narrow) &&
                        std::all_of(&Shown(row, 1), &Shown(row, 1) + stride_, narrow);
  const int shift = canShift ? FindCellShift(row, first, want) : 0;
  if (shift == 0) {
    WriteRowChanges(out, row, want);
    return;
  }
  // Both ways are tried; the shorter is sent.
  const RowState before = SaveRow(row);
  std::string plain;
  WriteRowChanges(plain, row, want);
  const RowState afterPlain = SaveRow(row);
  RestoreRow(row, before);
  std::string shifted;
  ShiftRowCells(shifted, row, first, shift, want);
  WriteRowChanges(shifted, row, want);
  if (shifted.size() < plain.size()) {
    out += shifted;
  } else {
    RestoreRow(row, afterPlain);
    out += plain;
  }
}

namespace {

uint64_t Mix(uint64_t hash, uint32_t value) {
  hash ^= value;
  return hash * 0x100000001B3ull;
}

}  // namespace

Presenter::RowSummary Presenter::Summarize(const Look* looks) const {
  RowSummary summary;
  summary.BlankBg = looks[0].Known && IsBlank(looks[0]) ? looks[0].Bg : kNotBlank;
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the drawn cells
  bool known = true;
  for (int c = 0; c < stride_; ++c) {
    const Look& look = looks[c];
    if (look.Known && !(IsBlank(look) && look.Bg == kDefaultColor)) summary.Inked = true;
    if (c >= cols_) continue;
    known = known && look.Known;
    if (!look.Known || !IsBlank(look) || look.Bg != summary.BlankBg) {
      summary.BlankBg = kNotBlank;
    }
    hash = Mix(hash, look.Ch | static_cast<uint32_t>(look.Columns) << 24);
    hash = Mix(hash, look.Joined | look.Fg << 16 | look.Bg << 24);
  }
  summary.Hash = !known ? kUnknownRow : hash == kUnknownRow ? 1 : hash;
  return summary;
}

void Presenter::NoteRow(int row) { rowSummary_[row - 1] = Summarize(&Shown(row, 1)); }

// --- Whole rows ------------------------------------------------------------------

void Presenter::MoveRowsInRecord(int top, int bottom, int shift, const Look& fill) {
  auto copyRow = [this](int to, int from) {
    if (from >= 1) {
      std::copy_n(&Shown(from, 1), stride_, &Shown(to, 1));
    }
  };
  if (shift > 0) {
    for (int r = top; r <= bottom - shift; ++r) copyRow(r, r + shift);
    for (int r = std::max(top, bottom - shift + 1); r <= bottom; ++r) {
      std::fill_n(&Shown(r, 1), stride_, Look{});
      std::fill_n(&Shown(r, 1), cols_, fill);
    }
  } else {
    for (int r = bottom; r >= top - shift; --r) copyRow(r, r + shift);
    for (int r = top; r <= std::min(bottom, top - shift - 1); ++r) {
      std::fill_n(&Shown(r, 1), stride_, Look{});
      std::fill_n(&Shown(r, 1), cols_, fill);
    }
  }
  for (int r = top; r <= bottom; ++r) {
    NoteRow(r);
    rowPresented_[r - 1] = 0;
    dirty_[r - 1] = 1;
  }
}

std::optional<RowShift> Presenter::FindMovedRows(const Screen& screen) const {
  if (std::count(dirty_.begin(), dirty_.begin() + rows_, 1) < kLeastRowsWorthScrolling) {
    return std::nullopt;
  }
  std::vector<uint64_t> wanted(static_cast<std::size_t>(rows_));
  std::vector<uint64_t> shown(wanted.size());
  RowLooks want(static_cast<std::size_t>(stride_));
  for (int r = 1; r <= rows_; ++r) {
    shown[r - 1] = rowSummary_[r - 1].Hash;
    wanted[r - 1] = shown[r - 1];
    if (dirty_[r - 1]) {
      WantedRow(screen, r, want);
      wanted[r - 1] = Summarize(want.data()).Hash;
    }
  }
  return FindRowShift(wanted, shown, kLeastRowsWorthScrolling);
}

std::string Presenter::ScrollRegion(int top, int bottom, int shift) const {
  // Scrolled at the region's bottom row (up) or top row (down), or by a
  // count wherever the cursor is.
  const int n = std::abs(shift);
  std::string scroll = shift > 0 ? ExpandCap(caps_[kCup], bottom - 1, 0) + Repeat(caps_[kInd], n)
                                 : ExpandCap(caps_[kCup], top - 1, 0) + Repeat(caps_[kRi], n);
  const std::string& byCount = shift > 0 ? caps_[kIndn] : caps_[kRin];
  if (!byCount.empty()) scroll = *Shorter(scroll, ExpandCap(byCount, n));
  return ExpandCap(caps_[kCsr], top - 1, bottom - 1) + scroll +
         ExpandCap(caps_[kCsr], 0, termRows_ - 1);
}

std::string Presenter::Times(const std::string& one, const std::string& many, int count) {
  if (!many.empty() && (count > 1 || one.empty())) {
    std::string expanded = ExpandCap(many, count);
    if (one.empty() || expanded.size() < one.size() * count) return expanded;
  }
  return Repeat(one, count);
}

std::string Presenter::DeleteAndInsertRows(int top, int bottom, int shift) {
  // Rows deleted above and inserted below the ones that move up (or the
  // other way round); at the terminal's bottom the rows fall off or come
  // in by themselves.
  const int n = std::abs(shift);
  const int deleteAt = shift > 0 ? top : bottom - n + 1;
  const int insertAt = shift > 0 ? bottom - n + 1 : top;
  std::string out;
  if (bottom < termRows_ || shift > 0) {
    MoveTo(out, deleteAt, 1);
    out += Times(caps_[kDl1], caps_[kDl], n);
  }
  if (bottom < termRows_ || shift < 0) {
    MoveTo(out, insertAt, 1);
    out += Times(caps_[kIl1], caps_[kIl], n);
  }
  return out;
}

void Presenter::ScrollMovedRows(std::string& out, const Screen& screen) {
  const bool regions = !caps_[kCsr].empty() && !caps_[kInd].empty() && !caps_[kRi].empty();
  const bool rowCommands = ExactFit() && !caps_[kIl].empty() && !caps_[kDl].empty();
  if (!regions && !rowCommands) return;
  const std::optional<RowShift> found = FindMovedRows(screen);
  if (!found) return;
  // The terminal's rows from `top` to `bottom` move by `shift`: up (content
  // moving up) for a positive shift, down for a negative one.
  const int shift = found->Shift;
  const int top = std::min(found->First, found->First + shift) + 1;
  const int bottom = std::max(found->Last, found->Last + shift) + 1;
  // Nothing scrolls off the top row: terminals keep what leaves it in the
  // user's history (rxvt-unicode even from the alternate screen). Those
  // rows are written instead.
  if (shift > 0 && top == 1) return;
  std::string best = regions ? ScrollRegion(top, bottom, shift) : "";
  bool byRows = false;
  if (rowCommands) {
    const int curRow = curRow_, curCol = curCol_;
    const bool curKnown = curKnown_;
    std::string viaRows = DeleteAndInsertRows(top, bottom, shift);
    byRows = best.empty() || viaRows.size() < best.size();
    if (byRows) {
      best = std::move(viaRows);
    } else {
      curRow_ = curRow;
      curCol_ = curCol;
      curKnown_ = curKnown;
    }
  }
  if (!byRows) curKnown_ = false;  // setting the region moves the cursor
  out += best;
  MoveRowsInRecord(top, bottom, shift, ErasedLook());
}

void Presenter::ClearBottom(std::string& out, const Screen& screen) {
  if (caps_[kEd].empty() || !ExactFit()) return;
  // The rows at the bottom that are blank in one background, and the first
  // of them that the terminal does not show so already.
  RowLooks want(static_cast<std::size_t>(stride_));
  Look blank;
  int from = 0;
  for (int r = rows_; r >= 1; --r) {
    Look rowBlank;
    if (!dirty_[r - 1]) {
      if (rowSummary_[r - 1].BlankBg == kNotBlank) break;
      rowBlank = BlankLook(rowSummary_[r - 1].BlankBg);
    } else {
      WantedRow(screen, r, want);
      rowBlank = want[0];
      if (!std::all_of(want.begin(), want.begin() + cols_,
                       [&](const Look& look) { return look == rowBlank; })) {
        break;
      }
    }
    if (!Erases(rowBlank) || (blank.Known && !(rowBlank == blank))) break;
    blank = rowBlank;
    if (dirty_[r - 1] && rowSummary_[r - 1].BlankBg != blank.Bg) from = r;
  }
  if (from == 0) return;
  // Erasing pays when it spares writing more cells than its own bytes.
  std::size_t spared = 0;
  for (int r = from; r <= rows_ && spared <= caps_[kEd].size(); ++r) {
    if (!dirty_[r - 1]) continue;
    for (int c = 1; c <= cols_; ++c) spared += Shown(r, c) == blank ? 0 : 1;
  }
  if (spared <= caps_[kEd].size()) return;
  MoveTo(out, from, 1);
  SetPen(out, blank);
  out += caps_[kEd];
  for (int r = from; r <= rows_; ++r) std::fill_n(&Shown(r, 1), cols_, blank);
  std::fill(rowSummary_.begin() + from - 1, rowSummary_.begin() + rows_,
            Summarize(&Shown(from, 1)));
}

}  // namespace notix
