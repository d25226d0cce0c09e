// The presenter's work on rows: the cells of a row that changed, sent with
// the fewest bytes (erasing, repeating, inserting and deleting cells where
// that is shorter), and whole rows that moved or went blank, scrolled or
// erased by the terminal itself.

#include <algorithm>
#include <cstring>

#include "term/row_shift.h"
#include "term/terminal_presenter.h"

namespace notix {
namespace {

// Fewer moved rows are as cheap to write as to scroll.
constexpr int kLeastRowsWorthScrolling = 3;

}  // namespace

void Presenter::WantedRow(const Screen& screen, int row, RowLooks& want) const {
  const bool blinking = screen.Blinking();
  const Cell* cells = screen.RowCells(row);
  for (int c = 0; c < Screen::kColumns; ++c) want[c] = LookOf(cells[c], blinking);
}

bool Presenter::RowChanged(const Screen& screen, int row) const {
  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  if (!rowPresented_[row - 1]) return true;
  const Cell* before = &presentedCells_[static_cast<std::size_t>(row - 1) * Screen::kColumns];
  return std::memcmp(before, screen.RowCells(row), sizeof(Cell) * cols_) != 0;
}

void Presenter::DrawCell(std::string& out, int row, int col, const Look& look) {
  // A terminal that scrolls when its bottom-right cell is written gets
  // that cell only with automatic margins off, or not at all.
  const bool corner = row == termRows_ && col == termCols_;
  if (corner && caps_.autoMargins && !caps_.newlineGlitch) {
    if (caps_.rmam.empty() || caps_.smam.empty()) return;
    out += caps_.rmam;
    MoveTo(out, row, col);
    SetPen(out, look);
    out += glyphs_[look.ch];
    out += caps_.smam;
  } else {
    MoveTo(out, row, col);
    SetPen(out, look);
    out += glyphs_[look.ch];
  }
  Shown(row, col) = look;
  AfterWriting(col);
}

void Presenter::WriteRowChanges(std::string& out, int row, const RowLooks& want) {
  int last = cols_;
  while (last >= 1 && Shown(row, last) == want[last - 1]) --last;
  const bool cornerScrolls =
      caps_.autoMargins && !caps_.newlineGlitch && row == termRows_ && cols_ == termCols_;
  for (int c = 1; c <= last;) {
    const Look& look = want[c - 1];
    if (Shown(row, c) == look) {
      ++c;
      continue;
    }
    // The run of cells from here that look the same.
    int run = 1;
    while (c + run <= last && want[c + run - 1] == look) ++run;
    if (Erases(look)) {
      int rest = c;
      while (rest <= cols_ && want[rest - 1] == look) ++rest;
      if (rest > cols_ && cols_ == termCols_ && !caps_.el.empty() &&
          caps_.el.size() < static_cast<std::size_t>(last - c + 1)) {
        // From the cursor, when the cells up to here are the same blanks.
        int from = c;
        while (curKnown_ && curRow_ == row && from > curCol_ && want[from - 2] == look) --from;
        MoveTo(out, row, from);
        SetPen(out, look);
        out += caps_.el;
        for (int k = from; k <= cols_; ++k) Shown(row, k) = look;
        return;
      }
      if (run > 1 && !caps_.ech.empty()) {
        const std::string erase = ExpandCap(caps_.ech, run);
        // Erasing leaves the cursor where it is, writing moves it on.
        const std::size_t moveOn =
            c + run <= last ? (caps_.cuf.empty() ? run : ExpandCap(caps_.cuf, run).size()) : 0;
        if (erase.size() + moveOn < static_cast<std::size_t>(run)) {
          MoveTo(out, row, c);
          SetPen(out, look);
          out += erase;
          for (int k = c; k < c + run; ++k) Shown(row, k) = look;
          c += run;
          continue;
        }
      }
    }
    if (cornerScrolls && c + run - 1 == cols_) --run;  // the corner has its own way
    if (run > 1 && !caps_.rep.empty() && glyphs_[look.ch].size() == 1) {
      const std::string repeat =
          ExpandCap(caps_.rep, static_cast<unsigned char>(glyphs_[look.ch][0]), run);
      if (repeat.size() < static_cast<std::size_t>(run)) {
        MoveTo(out, row, c);
        SetPen(out, look);
        out += repeat;
        for (int k = c; k < c + run; ++k) Shown(row, k) = look;
        AfterWriting(c + run - 1);
        c += run;
        continue;
      }
    }
    DrawCell(out, row, c, look);
    ++c;
  }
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
        matches = matches && Shown(row, c).known && Shown(row, c - k).known;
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
    out += n == 1 && !caps_.ich1.empty() ? caps_.ich1 : ExpandCap(caps_.ich, n);
    for (int c = cols_; c >= col + n; --c) Shown(row, c) = Shown(row, c - n);
    for (int c = col; c < col + n; ++c) Shown(row, c) = ErasedLook();
  } else {
    // The cells that come in at the end of the row take the pen's background.
    if (Erases(want[cols_ - 1])) SetPen(out, want[cols_ - 1]);
    out += n == 1 && !caps_.dch1.empty() ? caps_.dch1 : ExpandCap(caps_.dch, n);
    for (int c = col; c <= cols_ - n; ++c) Shown(row, c) = Shown(row, c + n);
    for (int c = cols_ - n + 1; c <= cols_; ++c) Shown(row, c) = ErasedLook();
  }
}

Presenter::RowState Presenter::SaveRow(int row) const {
  RowState state{{}, pen_, curRow_, curCol_, curKnown_};
  for (int c = 1; c <= Screen::kColumns; ++c) state.shown[c - 1] = Shown(row, c);
  return state;
}

void Presenter::RestoreRow(int row, const RowState& state) {
  for (int c = 1; c <= Screen::kColumns; ++c) Shown(row, c) = state.shown[c - 1];
  pen_ = state.pen;
  curRow_ = state.curRow;
  curCol_ = state.curCol;
  curKnown_ = state.curKnown;
}

void Presenter::UpdateRow(std::string& out, int row, const RowLooks& want) {
  int first = 1;
  while (first <= cols_ && Shown(row, first) == want[first - 1]) ++first;
  if (first > cols_) return;
  // Cells inserted or deleted move the rest of the row, which reaches the
  // terminal's right edge only when the screen is as wide.
  const bool canShift = cols_ == termCols_ && !caps_.ich.empty() && !caps_.dch.empty();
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

uint64_t MixCell(uint64_t hash, uint32_t cell) {
  hash ^= cell;
  return hash * 0x100000001B3ull;
}

}  // namespace

Presenter::RowSummary Presenter::Summarize(const Look* looks) const {
  RowSummary summary;
  summary.blankBg = looks[0].known && looks[0].ch == kBlank ? looks[0].bg : kNotBlank;
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the drawn cells
  bool known = true;
  for (int c = 0; c < Screen::kColumns; ++c) {
    const Look& look = looks[c];
    if (look.known && !(look.ch == kBlank && look.bg == kDefaultColor)) summary.inked = true;
    if (c >= cols_) continue;
    known = known && look.known;
    if (!look.known || look.ch != kBlank || look.bg != summary.blankBg) {
      summary.blankBg = kNotBlank;
    }
    hash = MixCell(hash, look.ch | look.fg << 8 | look.bg << 16);
  }
  summary.hash = !known ? kUnknownRow : hash == kUnknownRow ? 1 : hash;
  return summary;
}

void Presenter::NoteRow(int row) { rowSummary_[row - 1] = Summarize(&Shown(row, 1)); }

// --- Whole rows ------------------------------------------------------------------

void Presenter::MoveRowsInRecord(int top, int bottom, int shift, const Look& fill) {
  auto copyRow = [this](int to, int from) {
    if (from >= 1) {
      std::copy_n(&Shown(from, 1), Screen::kColumns, &Shown(to, 1));
    }
  };
  if (shift > 0) {
    for (int r = top; r <= bottom - shift; ++r) copyRow(r, r + shift);
    for (int r = std::max(top, bottom - shift + 1); r <= bottom; ++r) {
      std::fill_n(&Shown(r, 1), Screen::kColumns, Look{});
      std::fill_n(&Shown(r, 1), cols_, fill);
    }
  } else {
    for (int r = bottom; r >= top - shift; --r) copyRow(r, r + shift);
    for (int r = top; r <= std::min(bottom, top - shift - 1); ++r) {
      std::fill_n(&Shown(r, 1), Screen::kColumns, Look{});
      std::fill_n(&Shown(r, 1), cols_, fill);
    }
  }
  for (int r = top; r <= bottom; ++r) {
    NoteRow(r);
    rowPresented_[r - 1] = 0;
    dirty_[r - 1] = 1;
  }
}

void Presenter::ScrollMovedRows(std::string& out, const Screen& screen) {
  const bool regions = !caps_.csr.empty() && !caps_.ind.empty() && !caps_.ri.empty();
  const bool rowCommands = ExactFit() && !caps_.il.empty() && !caps_.dl.empty();
  if (!regions && !rowCommands) return;
  if (std::count(dirty_.begin(), dirty_.begin() + rows_, 1) < kLeastRowsWorthScrolling) return;
  std::vector<uint64_t> wanted(static_cast<std::size_t>(rows_));
  std::vector<uint64_t> shown(wanted.size());
  RowLooks want;
  for (int r = 1; r <= rows_; ++r) {
    shown[r - 1] = rowSummary_[r - 1].hash;
    wanted[r - 1] = shown[r - 1];
    if (dirty_[r - 1]) {
      WantedRow(screen, r, want);
      wanted[r - 1] = Summarize(want.data()).hash;
    }
  }
  const std::optional<RowShift> found = FindRowShift(wanted, shown, kLeastRowsWorthScrolling);
  if (!found) return;
  // The terminal's rows from `top` to `bottom` move by `shift`: up (content
  // moving up) for a positive shift, down for a negative one.
  const int shift = found->shift;
  const int top = std::min(found->first, found->first + shift) + 1;
  const int bottom = std::max(found->last, found->last + shift) + 1;
  const int n = std::abs(shift);
  auto times = [](const std::string& one, const std::string& many, int count) {
    if (!many.empty() && (count > 1 || one.empty())) {
      std::string expanded = ExpandCap(many, count);
      if (one.empty() || expanded.size() < one.size() * count) return expanded;
    }
    return Repeat(one, count);
  };
  std::string best;
  if (regions) {
    // Within a scroll region: scrolled at its bottom row (up) or top row
    // (down), or by a count wherever the cursor is.
    std::string scroll = shift > 0 ? ExpandCap(caps_.cup, bottom - 1, 0) + Repeat(caps_.ind, n)
                                   : ExpandCap(caps_.cup, top - 1, 0) + Repeat(caps_.ri, n);
    const std::string& byCount = shift > 0 ? caps_.indn : caps_.rin;
    if (!byCount.empty()) scroll = *Shorter(scroll, ExpandCap(byCount, n));
    best =
        ExpandCap(caps_.csr, top - 1, bottom - 1) + scroll + ExpandCap(caps_.csr, 0, termRows_ - 1);
  }
  const int curRow = curRow_, curCol = curCol_;
  const bool curKnown = curKnown_;
  const Pen pen = pen_;
  bool byLines = false;
  if (rowCommands) {
    // Rows deleted above and inserted below the ones that move up (or the
    // other way round); at the terminal's bottom the rows fall off or come
    // in by themselves.
    const int deleteAt = shift > 0 ? top : bottom - n + 1;
    const int insertAt = shift > 0 ? bottom - n + 1 : top;
    std::string viaLines;
    if (bottom < termRows_ || shift > 0) {
      MoveTo(viaLines, deleteAt, 1);
      viaLines += times(caps_.dl1, caps_.dl, n);
    }
    if (bottom < termRows_ || shift < 0) {
      MoveTo(viaLines, insertAt, 1);
      viaLines += times(caps_.il1, caps_.il, n);
    }
    byLines = best.empty() || viaLines.size() < best.size();
    if (byLines) {
      best = viaLines;
    } else {
      curRow_ = curRow;
      curCol_ = curCol;
      curKnown_ = curKnown;
      pen_ = pen;
    }
  }
  if (!byLines) curKnown_ = false;  // setting the region moves the cursor
  out += best;
  MoveRowsInRecord(top, bottom, shift, ErasedLook());
}

void Presenter::ClearBottom(std::string& out, const Screen& screen) {
  if (caps_.ed.empty() || !ExactFit()) return;
  // The rows at the bottom that are blank in one background, and the first
  // of them that the terminal does not show so already.
  RowLooks want;
  Look blank;
  int from = 0;
  for (int r = rows_; r >= 1; --r) {
    Look rowBlank;
    if (!dirty_[r - 1]) {
      if (rowSummary_[r - 1].blankBg == kNotBlank) break;
      rowBlank = Look{kBlank, 0, rowSummary_[r - 1].blankBg, true};
    } else {
      WantedRow(screen, r, want);
      rowBlank = want[0];
      if (!std::all_of(want.begin(), want.begin() + cols_,
                       [&](const Look& look) { return look == rowBlank; })) {
        break;
      }
    }
    if (!Erases(rowBlank) || (blank.known && !(rowBlank == blank))) break;
    blank = rowBlank;
    if (dirty_[r - 1] && rowSummary_[r - 1].blankBg != blank.bg) from = r;
  }
  if (from == 0) return;
  // Erasing pays when it spares writing more cells than its own bytes.
  std::size_t spared = 0;
  for (int r = from; r <= rows_ && spared <= caps_.ed.size(); ++r) {
    if (!dirty_[r - 1]) continue;
    for (int c = 1; c <= cols_; ++c) spared += Shown(r, c) == blank ? 0 : 1;
  }
  if (spared <= caps_.ed.size()) return;
  MoveTo(out, from, 1);
  SetPen(out, blank);
  out += caps_.ed;
  for (int r = from; r <= rows_; ++r) std::fill_n(&Shown(r, 1), cols_, blank);
  std::fill(rowSummary_.begin() + from - 1, rowSummary_.begin() + rows_,
            Summarize(&Shown(from, 1)));
}

}  // namespace notix
