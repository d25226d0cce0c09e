#include "term/presenter.h"

#include <algorithm>
#include <optional>

#include "term/display_text.h"
#include "term/terminfo.h"

namespace notix {
namespace {

using enum TermCap;

// DECSCUSR shapes: the PC's cursors blink.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// The start attribute, light grey on black, drawn in the terminal's
// default colours.
constexpr uint8_t kDefaultColorsAttr = 0x07;

// SGR sequences (ESC [ digits m) merged into one; anything else as it is.
std::string MergeSgr(const std::vector<std::string>& parts) {
  auto isPlainSgr = [](const std::string& s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
    return std::all_of(s.begin() + 2, s.end() - 1,
                       [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
  };
  std::string out;
  if (parts.size() > 1 && std::all_of(parts.begin(), parts.end(), isPlainSgr)) {
    out = "\x1b[";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out += ';';
      out += parts[i].substr(2, parts[i].size() - 3);
    }
    out += 'm';
    return out;
  }
  for (const std::string& p : parts) out += p;
  return out;
}

}  // namespace

Presenter::Presenter(TerminalCaps caps, bool utf8, Sink write, int termRows, int termCols)
    : caps_(std::move(caps)),
      utf8_(utf8),
      write_(std::move(write)),
      termRows_(termRows),
      termCols_(termCols) {
  if (caps_[kCr].empty()) caps_.Set(kCr, "\r");
}

void Presenter::Resize(int termRows, int termCols) {
  termRows_ = termRows;
  termCols_ = termCols;
  fullRedraw_ = true;
}

void Presenter::AppendGlyph(std::string& out, const Look& look) {
  if (look.Ch < 0x80 && look.Joined == 0) {
    if (look.Columns != 0) out.push_back(static_cast<char>(look.Ch));
    return;
  }
  AppendCellText(out, Cell{.Ch = look.Ch, .Columns = look.Columns, .Joined = look.Joined});
}

void Presenter::SetLook(Look& look, const Cell& cell, bool blinking) const {
  look.Known = true;
  if (utf8_) {
    look.Ch = cell.Ch;
    look.Joined = cell.Joined;
    look.Columns = cell.Columns;
  } else {
    // One stand-in a cell: a wide glyph shows two.
    const char32_t ch = cell.Columns == 0 ? U'?' : cell.Ch;
    look.Ch = ch < 0x80 ? ch : static_cast<unsigned char>(AsciiStandIn(ch));
    look.Joined = 0;
    look.Columns = 1;
  }
  uint8_t fg = cell.Attr & 0x0F;
  uint8_t bg = caps_.Background(cell.Attr, blinking);
  // What the program clears and leaves in its start colours takes the
  // user's own colour scheme, dark or light.
  if (fg == (kDefaultColorsAttr & 0x0F) && bg == kDefaultColorsAttr >> 4) fg = bg = kDefaultColor;
  // Its reverse, the list's bars, is the same scheme in reverse video.
  if (fg == kDefaultColorsAttr >> 4 && bg == (kDefaultColorsAttr & 0x0F) && !caps_[kRev].empty()) {
    fg = bg = kReverseColor;
  }
  look.Bg = bg;
  look.Fg = IsBlank(look) ? 0 : fg;  // a blank's foreground does not show
}

void Presenter::WantedRow(const Screen& screen, int row, RowLooks& want) const {
  const bool blinking = screen.Blinking();
  const Cell* cells = screen.RowCells(row);
  for (int c = 0; c < stride_; ++c) SetLook(want[c], cells[c], blinking);
  // A terminal narrower than the screen has no room for the right half.
  Look& last = want[cols_ - 1];
  if (last.Columns == 2) last = BlankLook(last.Bg);
}

bool Presenter::PenShows(const Look& look) const {
  if (!pen_.Known || !look.Known) return false;
  return pen_.Bg == look.Bg && (IsBlank(look) || pen_.Fg == look.Fg);
}

namespace {

// Monochrome terminals show a coloured background as reverse video.
bool Reversed(uint8_t bg, uint8_t defaultColor) { return bg != defaultColor && (bg & 7) != 0; }

}  // namespace

void Presenter::SetPen(std::string& out, const Look& look) {
  if (PenShows(look)) return;
  const bool blank = IsBlank(look);
  if (!caps_.Colored()) {
    const bool wantReverse = Reversed(look.Bg, kDefaultColor);
    if (!pen_.Known || wantReverse != Reversed(pen_.Bg, kDefaultColor)) {
      out += caps_[kSgr0];
      if (wantReverse) out += caps_[kRev];
    }
    pen_ = Pen{blank ? pen_.Fg : look.Fg, look.Bg, true};
    return;
  }
  // The default colours come back only with a reset of both (op) or of
  // everything (sgr0); bold, on terminals that brighten with it, and
  // reverse video only end with sgr0. Reverse video starts from the
  // default colours.
  const bool boldOn = pen_.Known && caps_.BrightAsBold(pen_.Fg);
  const bool reverseOn = pen_.Known && pen_.Bg == kReverseColor;
  const bool wantReverse = look.Bg == kReverseColor;
  const bool wantBold = !blank && caps_.BrightAsBold(look.Fg);
  const bool penDefault = pen_.Fg == kDefaultColor && pen_.Bg == kDefaultColor;
  const bool reset = !pen_.Known || reverseOn || (wantReverse && !penDefault) ||
                     (look.Bg == kDefaultColor && pen_.Bg != kDefaultColor) ||
                     (!blank && look.Fg == kDefaultColor && pen_.Fg != kDefaultColor) ||
                     (boldOn && !blank && !wantBold);
  if (reset) {
    std::string resetBytes = caps_[kSgr0];
    if (!boldOn && !reverseOn && !caps_[kOp].empty() && caps_[kOp].size() < resetBytes.size())
      resetBytes = caps_[kOp];
    out += resetBytes;
    pen_ = Pen{kDefaultColor, kDefaultColor, true};
  }
  if (wantReverse) {
    out += caps_[kRev];
    pen_ = Pen{kReverseColor, kReverseColor, true};
    return;
  }
  std::vector<std::string> parts;
  if (wantBold && !caps_.BrightAsBold(pen_.Fg)) parts.push_back(caps_[kBold]);
  if (!blank && look.Fg != kDefaultColor &&
      (pen_.Fg == kDefaultColor || caps_.AnsiColor(pen_.Fg) != caps_.AnsiColor(look.Fg))) {
    parts.push_back(caps_.SetForeground(look.Fg));
  }
  if (look.Bg != kDefaultColor && look.Bg != pen_.Bg) {
    parts.push_back(caps_.SetBackground(look.Bg));
  }
  out += MergeSgr(parts);
  if (!blank) pen_.Fg = look.Fg;
  pen_.Bg = look.Bg;
}

bool Presenter::Erases(const Look& look) const {
  if (!IsBlank(look)) return false;
  if (!caps_.Colored()) return !Reversed(look.Bg, kDefaultColor);
  // Terminals erase in the background colour, never in reverse video.
  if (look.Bg == kReverseColor) return false;
  return caps_.Flag(kBce) || look.Bg == kDefaultColor;
}

Presenter::Look Presenter::ErasedLook() const {
  if (!pen_.Known) return Look{};
  const Look blank = BlankLook(pen_.Bg);
  return Erases(blank) ? blank : Look{};
}

void Presenter::ForgetSplitGlyphs(int row, int first, int last) {
  if (first > 1 && Shown(row, first).Columns == 0) Shown(row, first - 1) = Look{};
  if (last < stride_ && Shown(row, last).Columns == 2) Shown(row, last + 1) = Look{};
}

// --- The cursor ----------------------------------------------------------------

std::optional<std::string> Presenter::VerticalMove(int fromRow, int toRow,
                                                   std::size_t limit) const {
  const int d = toRow - fromRow;
  if (d == 0) return std::string();
  std::optional<std::string> best;
  const std::string& one = d > 0 ? caps_[kCud1] : caps_[kCuu1];
  const std::string& many = d > 0 ? caps_[kCud] : caps_[kCuu];
  if (!one.empty() && one.size() * std::abs(d) < limit) best = Repeat(one, std::abs(d));
  if (!many.empty()) best = Shorter(best, ExpandCap(many, std::abs(d)));
  return best;
}

std::optional<std::string> Presenter::HorizontalMove(int row, int fromCol, int toCol,
                                                     std::size_t limit) const {
  const int d = toCol - fromCol;
  if (d == 0) return std::string();
  std::optional<std::string> best;
  if (d > 0) {
    if (!caps_[kCuf1].empty() && caps_[kCuf1].size() * d < limit) best = Repeat(caps_[kCuf1], d);
    if (!caps_[kCuf].empty()) best = Shorter(best, ExpandCap(caps_[kCuf], d));
    // Writing the cells in between again, when the pen shows them as they
    // are, is often shorter than any move.
    if (row <= shownRows_) {
      const std::size_t bound = std::min(limit, best ? best->size() : limit);
      std::string rewrite;
      bool possible = true;
      for (int c = fromCol; c < toCol && possible;) {
        const Look& look = Shown(row, c);
        // Whole glyphs only, each one written with the pen as it is.
        possible = PenShows(look) && look.Columns != 0 && c + look.Columns <= toCol;
        AppendGlyph(rewrite, look);
        c += std::max<int>(look.Columns, 1);
        possible = possible && rewrite.size() < bound;
      }
      if (possible) best = Shorter(best, rewrite);
    }
  } else {
    if (!caps_[kCub1].empty() && caps_[kCub1].size() * -d < limit) best = Repeat(caps_[kCub1], -d);
    if (!caps_[kCub].empty()) best = Shorter(best, ExpandCap(caps_[kCub], -d));
  }
  if (best && best->size() >= limit) return std::nullopt;
  return best;
}

void Presenter::MoveTo(std::string& out, int row, int col) {
  if (curKnown_ && curRow_ == row && curCol_ == col) return;
  std::string best = row == 1 && col == 1 && !caps_[kHome].empty()
                         ? caps_[kHome]
                         : ExpandCap(caps_[kCup], row - 1, col - 1);
  if (curKnown_) {
    std::optional<std::string> verticals[2] = {VerticalMove(curRow_, row, best.size())};
    if (row != curRow_ && !caps_[kVpa].empty()) verticals[1] = ExpandCap(caps_[kVpa], row - 1);
    std::optional<std::string> horizontals[3] = {HorizontalMove(row, curCol_, col, best.size())};
    if (col != curCol_ && !caps_[kHpa].empty()) horizontals[1] = ExpandCap(caps_[kHpa], col - 1);
    if (col < curCol_) {
      if (auto fromStart = HorizontalMove(row, 1, col, best.size())) {
        horizontals[2] = caps_[kCr] + *fromStart;
      }
    }
    for (const auto& vertical : verticals) {
      for (const auto& horizontal : horizontals) {
        if (vertical && horizontal && vertical->size() + horizontal->size() < best.size()) {
          best = *vertical + *horizontal;
        }
      }
    }
  }
  out += best;
  curRow_ = row;
  curCol_ = col;
  curKnown_ = true;
}

void Presenter::AfterWriting(int lastCol) {
  curCol_ = lastCol + 1;
  if (lastCol >= termCols_) curKnown_ = false;
}

void Presenter::SetCursorShape(std::string& out, CursorShape shape) {
  if (shapeShown_ == shape) return;
  const bool styles = !caps_[kSs].empty();
  const int style = shape == CursorShape::kInsert ? kBlinkingBlock : kBlinkingUnderline;
  // The user's own cursor may look so already; without styles, the
  // terminal's normal cursor is the user's.
  if (!shapeShown_ && (styles ? usersStyle_ == style : shape == CursorShape::kNormal)) return;
  if (styles) {
    out += ExpandCap(caps_[kSs], style);
  } else {
    out += shape == CursorShape::kInsert ? caps_[kCvvis] : caps_[kCnorm];
  }
  shapeShown_ = shape;
}

std::string Presenter::UsersCursorBytes() const {
  if (caps_[kSs].empty()) return "";  // cnorm has given it back
  // Exactly the style the terminal told, else its reset to the user's.
  if (usersStyle_ >= 0) return ExpandCap(caps_[kSs], usersStyle_);
  return shapeShown_ ? caps_[kSe] : "";
}

std::string Presenter::Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::optional<std::string> Presenter::Shorter(std::optional<std::string> a,
                                              std::optional<std::string> b) {
  if (!a) return b;
  if (!b) return a;
  return b->size() < a->size() ? b : a;
}

// --- The whole screen --------------------------------------------------------------

void Presenter::StartFullRedraw(std::string& out, const Screen& screen) {
  // Cleared in the default colours, the terminal shows blanks of the start
  // attribute everywhere, whatever it does with the background on clearing.
  out += caps_[kSgr0];
  pen_ = Pen{kDefaultColor, kDefaultColor, true};
  Look cleared = BlankLook(kDefaultColor);
  if (caps_.Flag(kBce) && caps_.Colored()) {
    // Clear in the commonest background of the blanks, so that those need
    // not be sent.
    std::array<int, kDefaultColor + 1> count{};
    for (int r = 1; r <= rows_; ++r) {
      const Cell* cells = screen.RowCells(r);
      for (int c = 0; c < cols_; ++c) {
        Look look;
        SetLook(look, cells[c], screen.Blinking());
        if (IsBlank(look) && look.Bg <= kDefaultColor) ++count[look.Bg];
      }
    }
    for (uint8_t bg = 0; bg < kDefaultColor; ++bg) {
      if (count[bg] > count[cleared.Bg]) cleared.Bg = bg;
    }
    SetPen(out, cleared);
  }
  out += caps_[kClear];
  std::fill(shown_.begin(), shown_.end(), Look{});
  for (int r = 1; r <= rows_; ++r) std::fill_n(&Shown(r, 1), cols_, cleared);
  ResetSummaries(Summarize(&Shown(1, 1)));
  std::fill(rowPresented_.begin(), rowPresented_.end(), 0);
  curRow_ = 1;
  curCol_ = 1;
  curKnown_ = true;
}

void Presenter::Present(const Screen& screen) {
  if (!screen.Drawing()) return;
  if (shownRows_ != screen.Rows() || stride_ != screen.Columns()) {
    shownRows_ = screen.Rows();
    stride_ = screen.Columns();
    const auto rows = static_cast<std::size_t>(shownRows_);
    shown_.assign(rows * stride_, Look{});
    rowSummary_.assign(rows, RowSummary{});
    presentedCells_.assign(rows * stride_, Cell{});
    presentedVersions_.assign(rows, 0);
    rowPresented_.assign(rows, 0);
    dirty_.assign(rows, 0);
    fullRedraw_ = true;
  }
  rows_ = std::min(screen.Rows(), termRows_);
  cols_ = std::min(stride_, termCols_);
  std::optional<std::vector<int>> written = screen.TakeWrittenRows(writtenTicket_);
  std::string out;
  const bool full = fullRedraw_;
  if (full) {
    StartFullRedraw(out, screen);
    fullRedraw_ = false;
    drawn_ = true;
    written.reset();
  }
  if (screen.Blinking() != presentedBlinking_) {
    std::fill(rowPresented_.begin(), rowPresented_.end(), 0);
    presentedBlinking_ = screen.Blinking();
    written.reset();
  }
  FindDirtyRows(screen, written);
  if (!full) ScrollMovedRows(out, screen);
  ClearBottom(out, screen);
  RowLooks want(static_cast<std::size_t>(stride_));
  unfinishedRows_.clear();
  for (int r : dirtyRows_) {
    dirty_[r - 1] = 0;
    WantedRow(screen, r, want);
    UpdateRow(out, r, want);
    NoteRow(r);
    // The row is up to date unless a cell could not be drawn (the corner).
    bool complete = true;
    for (int c = 1; c <= cols_ && complete; ++c) complete = Shown(r, c) == want[c - 1];
    rowPresented_[r - 1] = complete;
    if (!complete) unfinishedRows_.push_back(r);
    std::copy_n(screen.RowCells(r), stride_,
                &presentedCells_[static_cast<std::size_t>(r - 1) * stride_]);
  }
  const int cursorRow = screen.CursorRow();
  const int cursorCol = screen.CursorColumn();
  if (cursorRow <= rows_ && cursorCol <= cols_) MoveTo(out, cursorRow, cursorCol);
  cursorRowShown_ = cursorRow;
  cursorColShown_ = cursorCol;
  SetCursorShape(out, screen.CursorShapeNow());
  lastFrameBytes_ = out.size();
  if (!out.empty()) write_(out);
}

std::string Presenter::EndingBytes(bool keepsDrawing, EndingMoment moment) const {
  // The default colours come back with sgr0, as every frame takes them
  // (SetPen); op only where there is no sgr0. Cursor visibility before the
  // cursor's style: xterm's cnorm also stops the cursor blinking, which the
  // user's style may want. The cursor is never hidden: with cursor styles,
  // its visibility is the user's as it was.
  const bool afterLastFrame = moment == EndingMoment::kAfterLastFrame;
  const bool penIsDefault =
      pen_.Known && pen_.Fg == kDefaultColor && pen_.Bg == kDefaultColor && afterLastFrame;
  const bool visibilityAsFound = afterLastFrame && !caps_[kSs].empty();
  const std::string& reset = caps_[kSgr0].empty() ? caps_[kOp] : caps_[kSgr0];
  std::string out = (penIsDefault ? std::string() : reset) +
                    (visibilityAsFound ? std::string() : caps_[kCnorm]) + UsersCursorBytes();
  if (!drawn_ || !keepsDrawing) return out;
  // The prompt goes below the lowest row that shows anything and below the
  // cursor's row, unless a line end has just left the cursor at the start of
  // that row (after the usage text, say): then it goes on that row.
  int lowest = cursorColShown_ == 1 ? cursorRowShown_ - 1 : cursorRowShown_;
  for (int r = std::min(shownRows_, termRows_); r > lowest; --r) {
    if (rowSummary_[r - 1].Inked) {
      lowest = r;
      break;
    }
  }
  lowest = std::clamp(lowest, 0, termRows_);
  if (lowest < termRows_) {
    out += ExpandCap(caps_[kCup], lowest, 0);
  } else {
    out += ExpandCap(caps_[kCup], termRows_ - 1, 0) + "\r\n";
  }
  return out;
}

}  // namespace notix