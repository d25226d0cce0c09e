#include "term/terminal_presenter.h"

#include <term.h>

#include <algorithm>
#include <optional>

#include "codepage/cp437.h"

namespace notix {
namespace {

// ANSI colour numbers in PC colour order: black, blue, green, cyan, red,
// magenta, brown, light grey.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR shapes: the PC's cursors blink.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// The start attribute, light grey on black, drawn in the terminal's
// default colours.
constexpr uint8_t kDefaultColorsAttr = 0x07;

// terminfo strings may carry padding ($<5>) that only tputs understands;
// terminals that need padding are long gone.
std::string WithoutPadding(std::string_view cap) {
  std::string out;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      std::size_t end = cap.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(cap[i]);
  }
  return out;
}

std::string StringCap(const char* name) { return TerminfoString(name); }

bool FlagCap(const char* name) { return tigetflag(name) > 0; }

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

bool SetUpTerminfo(const char* termName, int fd) {
  // One entry at a time: the previous one is not needed any more.
  if (cur_term != nullptr) del_curterm(cur_term);
  int error = 0;
  return setupterm(termName, fd, &error) == 0;  // OK
}

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(value);
}

int TerminfoNumber(const char* name) {
  int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

std::string ExpandCap(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return "";
  const char* expanded = tiparm(cap.c_str(), p1, p2);
  return expanded == nullptr ? "" : WithoutPadding(expanded);
}

TerminalCaps LoadTerminalCaps() {
  TerminalCaps caps;
  caps.cup = StringCap("cup");
  caps.cuf = StringCap("cuf");
  caps.cub = StringCap("cub");
  caps.cud = StringCap("cud");
  caps.cuu = StringCap("cuu");
  caps.cuf1 = StringCap("cuf1");
  caps.cub1 = StringCap("cub1");
  caps.cud1 = StringCap("cud1");
  caps.cuu1 = StringCap("cuu1");
  caps.clear = StringCap("clear");
  caps.csr = StringCap("csr");
  caps.ind = StringCap("ind");
  caps.ri = StringCap("ri");
  caps.sgr0 = StringCap("sgr0");
  caps.op = StringCap("op");
  caps.bold = StringCap("bold");
  caps.rev = StringCap("rev");
  caps.colors = std::max(0, tigetnum("colors"));
  const std::string setaf = StringCap("setaf");
  const std::string setab = StringCap("setab");
  const int usable = caps.colors >= 16 ? 16 : std::min(caps.colors, 8);
  if (!setaf.empty() && !setab.empty()) {
    for (int c = 0; c < usable; ++c) {
      caps.setaf[c] = ExpandCap(setaf, c);
      caps.setab[c] = ExpandCap(setab, c);
    }
  }
  caps.ss = StringCap("Ss");
  caps.se = StringCap("Se");
  caps.cnorm = StringCap("cnorm");
  caps.cvvis = StringCap("cvvis");
  caps.smkx = StringCap("smkx");
  caps.rmkx = StringCap("rmkx");
  caps.smam = StringCap("smam");
  caps.rmam = StringCap("rmam");
  caps.home = StringCap("home");
  caps.cr = StringCap("cr");
  caps.hpa = StringCap("hpa");
  caps.vpa = StringCap("vpa");
  caps.el = StringCap("el");
  caps.ed = StringCap("ed");
  caps.ech = StringCap("ech");
  caps.rep = StringCap("rep");
  caps.ich = StringCap("ich");
  caps.dch = StringCap("dch");
  caps.ich1 = StringCap("ich1");
  caps.dch1 = StringCap("dch1");
  caps.il = StringCap("il");
  caps.dl = StringCap("dl");
  caps.il1 = StringCap("il1");
  caps.dl1 = StringCap("dl1");
  caps.indn = StringCap("indn");
  caps.rin = StringCap("rin");
  caps.autoMargins = FlagCap("am");
  caps.newlineGlitch = FlagCap("xenl");
  caps.backColorErase = FlagCap("bce");
  return caps;
}

Presenter::Presenter(TerminalCaps caps, bool utf8, Sink write, int termRows, int termCols)
    : caps_(std::move(caps)),
      utf8_(utf8),
      write_(std::move(write)),
      termRows_(termRows),
      termCols_(termCols) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    glyphs_[c] = Cp437ToDisplay(one, utf8_);
  }
  if (caps_.cr.empty()) caps_.cr = "\r";
}

void Presenter::Resize(int termRows, int termCols) {
  termRows_ = termRows;
  termCols_ = termCols;
  fullRedraw_ = true;
}

bool Presenter::Colored() const { return !caps_.setaf[0].empty() && !caps_.setab[0].empty(); }

Presenter::Look Presenter::LookOf(const Cell& cell, bool blinking) const {
  Look look;
  look.known = true;
  // 0x00 draws as a blank, like the PC's character generator draws it.
  look.ch = cell.Ch == 0 ? kBlank : cell.Ch;
  uint8_t fg = cell.Attr & 0x0F;
  uint8_t bg = cell.Attr >> 4;
  // Blinking is never sent: with blinking on, bit 7 blinks instead of
  // brightening the background; 8-colour terminals have no bright ones.
  if (blinking || caps_.colors < 16) bg &= 7;
  // What the program clears and leaves in its start colours takes the
  // user's own colour scheme, dark or light.
  if (fg == (kDefaultColorsAttr & 0x0F) && bg == kDefaultColorsAttr >> 4) fg = bg = kDefaultColor;
  look.bg = bg;
  look.fg = look.ch == kBlank ? 0 : fg;  // a blank's foreground does not show
  return look;
}

int Presenter::AnsiColor(uint8_t pc) const {
  return kPcToAnsi[pc & 7] + ((pc & 8) && caps_.colors >= 16 ? 8 : 0);
}

bool Presenter::Bold(uint8_t fg) const {
  return caps_.colors < 16 && fg != kDefaultColor && (fg & 8) != 0;
}

bool Presenter::PenShows(const Look& look) const {
  if (!pen_.known || !look.known) return false;
  return pen_.bg == look.bg && (look.ch == kBlank || pen_.fg == look.fg);
}

namespace {

// Monochrome terminals show a coloured background as reverse video.
bool Reversed(uint8_t bg, uint8_t defaultColor) { return bg != defaultColor && (bg & 7) != 0; }

}  // namespace

void Presenter::SetPen(std::string& out, const Look& look) {
  if (PenShows(look)) return;
  const bool blank = look.ch == kBlank;
  if (!Colored()) {
    const bool wantReverse = Reversed(look.bg, kDefaultColor);
    if (!pen_.known || wantReverse != Reversed(pen_.bg, kDefaultColor)) {
      out += caps_.sgr0;
      if (wantReverse) out += caps_.rev;
    }
    pen_ = Pen{blank ? pen_.fg : look.fg, look.bg, true};
    return;
  }
  // The default colours come back only with a reset of both (op) or of
  // everything (sgr0); bold, on terminals that brighten with it, only ends
  // with sgr0.
  const bool boldOn = pen_.known && Bold(pen_.fg);
  const bool wantBold = !blank && Bold(look.fg);
  const bool reset = !pen_.known || (look.bg == kDefaultColor && pen_.bg != kDefaultColor) ||
                     (!blank && look.fg == kDefaultColor && pen_.fg != kDefaultColor) ||
                     (boldOn && !blank && !wantBold);
  if (reset) {
    std::string resetBytes = caps_.sgr0;
    if (!boldOn && !caps_.op.empty() && caps_.op.size() < resetBytes.size()) resetBytes = caps_.op;
    out += resetBytes;
    pen_ = Pen{kDefaultColor, kDefaultColor, true};
  }
  std::vector<std::string> parts;
  if (wantBold && !Bold(pen_.fg)) parts.push_back(caps_.bold);
  if (!blank && look.fg != kDefaultColor &&
      (pen_.fg == kDefaultColor || AnsiColor(pen_.fg) != AnsiColor(look.fg))) {
    parts.push_back(caps_.setaf[AnsiColor(look.fg)]);
  }
  if (look.bg != kDefaultColor && look.bg != pen_.bg) {
    parts.push_back(caps_.setab[AnsiColor(look.bg)]);
  }
  out += MergeSgr(parts);
  if (!blank) pen_.fg = look.fg;
  pen_.bg = look.bg;
}

bool Presenter::Erases(const Look& look) const {
  if (look.ch != kBlank) return false;
  if (!Colored()) return !Reversed(look.bg, kDefaultColor);
  return caps_.backColorErase || look.bg == kDefaultColor;
}

Presenter::Look Presenter::ErasedLook() const {
  if (!pen_.known) return Look{};
  const Look blank{kBlank, 0, pen_.bg, true};
  return Erases(blank) ? blank : Look{};
}

// --- The cursor ----------------------------------------------------------------

std::optional<std::string> Presenter::VerticalMove(int fromRow, int toRow,
                                                   std::size_t limit) const {
  const int d = toRow - fromRow;
  if (d == 0) return std::string();
  std::optional<std::string> best;
  const std::string& one = d > 0 ? caps_.cud1 : caps_.cuu1;
  const std::string& many = d > 0 ? caps_.cud : caps_.cuu;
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
    if (!caps_.cuf1.empty() && caps_.cuf1.size() * d < limit) best = Repeat(caps_.cuf1, d);
    if (!caps_.cuf.empty()) best = Shorter(best, ExpandCap(caps_.cuf, d));
    // Writing the cells in between again, when the pen shows them as they
    // are, is often shorter than any move.
    if (row <= shownRows_) {
      const std::size_t bound = std::min(limit, best ? best->size() : limit);
      std::string rewrite;
      bool possible = true;
      for (int c = fromCol; c < toCol && possible; ++c) {
        const Look& look = Shown(row, c);
        possible = PenShows(look);
        rewrite += glyphs_[look.ch];
        possible = possible && rewrite.size() < bound;
      }
      if (possible) best = Shorter(best, rewrite);
    }
  } else {
    if (!caps_.cub1.empty() && caps_.cub1.size() * -d < limit) best = Repeat(caps_.cub1, -d);
    if (!caps_.cub.empty()) best = Shorter(best, ExpandCap(caps_.cub, -d));
  }
  if (best && best->size() >= limit) return std::nullopt;
  return best;
}

void Presenter::MoveTo(std::string& out, int row, int col) {
  if (curKnown_ && curRow_ == row && curCol_ == col) return;
  std::string best = row == 1 && col == 1 && !caps_.home.empty()
                         ? caps_.home
                         : ExpandCap(caps_.cup, row - 1, col - 1);
  if (curKnown_) {
    std::optional<std::string> verticals[2] = {VerticalMove(curRow_, row, best.size())};
    if (row != curRow_ && !caps_.vpa.empty()) verticals[1] = ExpandCap(caps_.vpa, row - 1);
    std::optional<std::string> horizontals[3] = {HorizontalMove(row, curCol_, col, best.size())};
    if (col != curCol_ && !caps_.hpa.empty()) horizontals[1] = ExpandCap(caps_.hpa, col - 1);
    if (col < curCol_) {
      if (auto fromStart = HorizontalMove(row, 1, col, best.size())) {
        horizontals[2] = caps_.cr + *fromStart;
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
  if (shapeKnown_ && shape_ == shape) return;
  if (!caps_.ss.empty()) {
    out += ExpandCap(caps_.ss, shape == CursorShape::kInsert ? kBlinkingBlock : kBlinkingUnderline);
  } else {
    out += shape == CursorShape::kInsert ? caps_.cvvis : caps_.cnorm;
  }
  shapeKnown_ = true;
  shape_ = shape;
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
  out += caps_.sgr0;
  pen_ = Pen{kDefaultColor, kDefaultColor, true};
  Look cleared{kBlank, 0, kDefaultColor, true};
  if (caps_.backColorErase && Colored()) {
    // Clear in the commonest background of the blanks, so that those need
    // not be sent.
    std::array<int, kDefaultColor + 1> count{};
    for (int r = 1; r <= rows_; ++r) {
      const Cell* cells = screen.RowCells(r);
      for (int c = 0; c < cols_; ++c) {
        const Look look = LookOf(cells[c], screen.Blinking());
        if (look.ch == kBlank) ++count[look.bg];
      }
    }
    for (uint8_t bg = 0; bg < kDefaultColor; ++bg) {
      if (count[bg] > count[cleared.bg]) cleared.bg = bg;
    }
    SetPen(out, cleared);
  }
  out += caps_.clear;
  std::fill(shown_.begin(), shown_.end(), Look{});
  for (int r = 1; r <= rows_; ++r) std::fill_n(&Shown(r, 1), cols_, cleared);
  // Every row drawn looks the same now, the others are unknown.
  std::fill(rowSummary_.begin(), rowSummary_.end(), RowSummary{});
  std::fill_n(rowSummary_.begin(), rows_, Summarize(&Shown(1, 1)));
  std::fill(rowPresented_.begin(), rowPresented_.end(), 0);
  curRow_ = 1;
  curCol_ = 1;
  curKnown_ = true;
}

void Presenter::Present(const Screen& screen) {
  if (!screen.Drawing()) return;
  if (shownRows_ != screen.Rows()) {
    shownRows_ = screen.Rows();
    const auto rows = static_cast<std::size_t>(shownRows_);
    shown_.assign(rows * Screen::kColumns, Look{});
    rowSummary_.assign(rows, RowSummary{});
    presentedCells_.assign(rows * Screen::kColumns, Cell{});
    rowPresented_.assign(rows, 0);
    dirty_.assign(rows, 0);
    fullRedraw_ = true;
  }
  rows_ = std::min(screen.Rows(), termRows_);
  cols_ = std::min(Screen::kColumns, termCols_);
  std::string out;
  const bool full = fullRedraw_;
  if (full) {
    StartFullRedraw(out, screen);
    fullRedraw_ = false;
    drawn_ = true;
  }
  if (screen.Blinking() != presentedBlinking_) {
    std::fill(rowPresented_.begin(), rowPresented_.end(), 0);
    presentedBlinking_ = screen.Blinking();
  }
  for (int r = 1; r <= rows_; ++r) dirty_[r - 1] = RowChanged(screen, r);
  if (!full) ScrollMovedRows(out, screen);
  ClearBottom(out, screen);
  RowLooks want;
  for (int r = 1; r <= rows_; ++r) {
    if (!dirty_[r - 1]) continue;
    WantedRow(screen, r, want);
    UpdateRow(out, r, want);
    NoteRow(r);
    // The row is up to date unless a cell could not be drawn (the corner).
    bool complete = true;
    for (int c = 1; c <= cols_ && complete; ++c) complete = Shown(r, c) == want[c - 1];
    rowPresented_[r - 1] = complete;
    std::copy_n(screen.RowCells(r), Screen::kColumns,
                &presentedCells_[static_cast<std::size_t>(r - 1) * Screen::kColumns]);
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

std::string Presenter::EndingBytes() const {
  std::string out = caps_.sgr0 + caps_.op + caps_.se + caps_.cnorm;
  if (!drawn_) return out;
  // The prompt goes below the lowest row that shows anything and below the
  // cursor's row, unless a line end has just left the cursor at the start of
  // that row (after the usage text, say): then it goes on that row.
  int lowest = cursorColShown_ == 1 ? cursorRowShown_ - 1 : cursorRowShown_;
  for (int r = std::min(shownRows_, termRows_); r > lowest; --r) {
    if (rowSummary_[r - 1].inked) {
      lowest = r;
      break;
    }
  }
  lowest = std::clamp(lowest, 0, termRows_);
  if (lowest < termRows_) {
    out += ExpandCap(caps_.cup, lowest, 0);
  } else {
    out += ExpandCap(caps_.cup, termRows_ - 1, 0) + "\r\n";
  }
  return out;
}

}  // namespace notix