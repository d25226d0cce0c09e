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

constexpr uint8_t kBlank = ' ';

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

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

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

std::optional<std::string> Shorter(std::optional<std::string> a, std::optional<std::string> b) {
  if (!a) return b;
  if (!b) return a;
  return b->size() < a->size() ? b : a;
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
  look.ch = cell.ch == 0 ? kBlank : cell.ch;
  uint8_t fg = cell.attr & 0x0F;
  uint8_t bg = cell.attr >> 4;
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

void Presenter::SetPen(std::string& out, const Look& look) {
  if (PenShows(look)) return;
  const bool blank = look.ch == kBlank;
  if (!Colored()) {
    // Monochrome: a coloured background shows as reverse video.
    auto reversed = [](uint8_t bg) { return bg != kDefaultColor && (bg & 7) != 0; };
    const bool wantReverse = reversed(look.bg);
    if (!pen_.known || wantReverse != reversed(pen_.bg)) {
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

std::optional<std::string> Presenter::VerticalMove(int fromRow, int toRow) const {
  const int d = toRow - fromRow;
  if (d == 0) return std::string();
  std::optional<std::string> best;
  const std::string& one = d > 0 ? caps_.cud1 : caps_.cuu1;
  const std::string& many = d > 0 ? caps_.cud : caps_.cuu;
  if (!one.empty()) best = Repeat(one, std::abs(d));
  if (!many.empty()) best = Shorter(best, ExpandCap(many, std::abs(d)));
  return best;
}

std::optional<std::string> Presenter::HorizontalMove(int row, int fromCol, int toCol) const {
  const int d = toCol - fromCol;
  if (d == 0) return std::string();
  std::optional<std::string> best;
  if (d > 0) {
    if (!caps_.cuf1.empty()) best = Repeat(caps_.cuf1, d);
    if (!caps_.cuf.empty()) best = Shorter(best, ExpandCap(caps_.cuf, d));
    // Writing the cells in between again, when the pen shows them as they
    // are, is often shorter than any move.
    if (row <= shownRows_) {
      std::string rewrite;
      bool possible = true;
      for (int c = fromCol; c < toCol && possible; ++c) {
        const Look& look = Shown(row, c);
        possible = PenShows(look);
        rewrite += glyphs_[look.ch];
      }
      if (possible) best = Shorter(best, rewrite);
    }
  } else {
    if (!caps_.cub1.empty()) best = Repeat(caps_.cub1, -d);
    if (!caps_.cub.empty()) best = Shorter(best, ExpandCap(caps_.cub, -d));
  }
  return best;
}

void Presenter::MoveTo(std::string& out, int row, int col) {
  if (curKnown_ && curRow_ == row && curCol_ == col) return;
  std::optional<std::string> best = ExpandCap(caps_.cup, row - 1, col - 1);
  if (curKnown_) {
    if (std::optional<std::string> vertical = VerticalMove(curRow_, row)) {
      if (auto horizontal = HorizontalMove(row, curCol_, col))
        best = Shorter(best, *vertical + *horizontal);
      if (auto fromStart = HorizontalMove(row, 1, col))
        best = Shorter(best, *vertical + "\r" + *fromStart);
    }
  }
  out += *best;
  curRow_ = row;
  curCol_ = col;
  curKnown_ = true;
}

void Presenter::DrawCell(std::string& out, int row, int col, const Look& look) {
  MoveTo(out, row, col);
  SetPen(out, look);
  out += glyphs_[look.ch];
  Shown(row, col) = look;
  curCol_ = col + 1;
  // In the terminal's last column the cursor waits for the next character
  // (or wraps at once): where it stands is uncertain.
  if (col >= termCols_) curKnown_ = false;
}

void Presenter::StartFullRedraw(std::string& out, const Screen& screen, int rows, int cols) {
  // Cleared in the default colours, the terminal shows blanks of the start
  // attribute everywhere, whatever it does with the background on clearing.
  out += caps_.sgr0;
  pen_ = Pen{kDefaultColor, kDefaultColor, true};
  Look cleared{kBlank, 0, kDefaultColor, true};
  if (caps_.backColorErase && Colored()) {
    // Clear in the commonest background of the blanks, so that those need
    // not be sent.
    std::array<int, kDefaultColor + 1> count{};
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) {
        Look look = LookOf(screen.At(r, c), screen.Blinking());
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
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) Shown(r, c) = cleared;
  }
  curRow_ = 1;
  curCol_ = 1;
  curKnown_ = true;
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

std::optional<Presenter::RowShift> Presenter::FindRowShift(const Screen& screen, int rows,
                                                           int cols) const {
  // A row of the new frame and a row the terminal shows, each as a string
  // of looks, so that rows compare as wholes.
  auto key = [cols](auto&& lookAt) {
    std::string k;
    k.reserve(static_cast<std::size_t>(cols) * 3);
    for (int c = 1; c <= cols; ++c) {
      Look look = lookAt(c);
      if (!look.known) return std::string();
      k += static_cast<char>(look.ch);
      k += static_cast<char>(look.fg);
      k += static_cast<char>(look.bg);
    }
    return k;
  };
  std::vector<std::string> wanted(static_cast<std::size_t>(rows) + 1), shown(wanted.size());
  for (int r = 1; r <= rows; ++r) {
    wanted[r] = key([&](int c) { return LookOf(screen.At(r, c), screen.Blinking()); });
    shown[r] = key([&](int c) { return Shown(r, c); });
  }
  auto moved = [&](int r, int shift) {
    int from = r + shift;
    return from >= 1 && from <= rows && !shown[from].empty() && wanted[r] == shown[from];
  };
  std::optional<RowShift> best;
  for (int shift = 1 - rows; shift < rows; ++shift) {
    if (shift == 0) continue;
    int start = 0;
    for (int r = 1; r <= rows + 1; ++r) {
      if (r <= rows && moved(r, shift)) {
        if (start == 0) start = r;
        continue;
      }
      if (start == 0) continue;
      // Rows that already stand in place gain nothing from the scroll.
      int gained = 0;
      for (int q = start; q < r; ++q) gained += wanted[q] != shown[q] ? 1 : 0;
      if (gained >= kLeastRowsWorthScrolling && (!best || gained > best->gained)) {
        best = RowShift{shift, start, r - 1, gained};
      }
      start = 0;
    }
  }
  return best;
}

void Presenter::ScrollMovedRows(std::string& out, const Screen& screen, int rows, int cols) {
  if (caps_.csr.empty() || caps_.ind.empty() || caps_.ri.empty()) return;
  std::optional<RowShift> shift = FindRowShift(screen, rows, cols);
  if (!shift) return;
  // Scroll the rows from `top` to `bottom` of the terminal by the shift:
  // up (content moving up) for a positive shift, down for a negative one.
  const int top = std::min(shift->first, shift->first + shift->shift);
  const int bottom = std::max(shift->last, shift->last + shift->shift);
  out += ExpandCap(caps_.csr, top - 1, bottom - 1);
  if (shift->shift > 0) {
    out += ExpandCap(caps_.cup, bottom - 1, 0);
    for (int i = 0; i < shift->shift; ++i) out += caps_.ind;
    for (int r = top; r <= bottom; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        Shown(r, c) = r + shift->shift <= bottom ? Shown(r + shift->shift, c) : Look{};
      }
    }
  } else {
    out += ExpandCap(caps_.cup, top - 1, 0);
    for (int i = 0; i < -shift->shift; ++i) out += caps_.ri;
    for (int r = bottom; r >= top; --r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        Shown(r, c) = r + shift->shift >= top ? Shown(r + shift->shift, c) : Look{};
      }
    }
  }
  out += ExpandCap(caps_.csr, 0, termRows_ - 1);
  curKnown_ = false;  // setting the region moves the cursor
}

void Presenter::Present(const Screen& screen) {
  if (!screen.Drawing()) return;
  if (shownRows_ != screen.Rows()) {
    shownRows_ = screen.Rows();
    shown_.assign(static_cast<std::size_t>(shownRows_) * Screen::kColumns, Look{});
    fullRedraw_ = true;
  }
  const int rows = std::min(screen.Rows(), termRows_);
  const int cols = std::min(Screen::kColumns, termCols_);
  std::string out;
  if (fullRedraw_) {
    StartFullRedraw(out, screen, rows, cols);
    fullRedraw_ = false;
    drawn_ = true;
  } else {
    ScrollMovedRows(out, screen, rows, cols);
  }
  const bool blinking = screen.Blinking();
  // A terminal that scrolls when its bottom-right cell is written gets
  // that cell only with automatic margins off, or not at all.
  const bool cornerScrolls = caps_.autoMargins && !caps_.newlineGlitch;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Look look = LookOf(screen.At(r, c), blinking);
      if (Shown(r, c) == look) continue;
      if (cornerScrolls && r == termRows_ && c == termCols_) {
        if (caps_.rmam.empty() || caps_.smam.empty()) continue;
        out += caps_.rmam;
        DrawCell(out, r, c, look);
        out += caps_.smam;
        continue;
      }
      DrawCell(out, r, c, look);
    }
  }
  const int cursorRow = screen.CursorRow();
  const int cursorCol = screen.CursorColumn();
  if (cursorRow <= rows && cursorCol <= cols) MoveTo(out, cursorRow, cursorCol);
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
    bool blank = true;
    for (int c = 1; c <= std::min(Screen::kColumns, termCols_) && blank; ++c) {
      const Look& look = Shown(r, c);
      blank = !look.known || (look.ch == kBlank && look.bg == kDefaultColor);
    }
    if (!blank) {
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
