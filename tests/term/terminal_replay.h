#pragma once
// A small terminal for tests: it interprets the sequences the presenter
// sends, as xterm does, into a grid of cells, so that a test can compare
// what the terminal would show with the virtual screen. It keeps a main and
// an alternate screen (mode 1049). Text is UTF-8: a wide character takes two
// cells (by the program's width table, which is xterm's), a joining
// character joins the cell before the cursor, and writing or erasing over
// half of a wide character blanks its other half. Anything it does not know
// (or that must never be sent: blinking, the older alternate screen modes,
// a wide character in the last column, a joining character with nothing to
// join) is recorded as an error.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/text_columns.h"
#include "codepage/utf8.h"

namespace notix::replay {

// A background a terminal without back-colour erase may fill erased cells
// with: the current colour or the default one, whichever it likes.
inline constexpr int kEitherBackground = -2;

struct ReplayCell {
  char32_t Ch = U'?';     // never written; 0 in the right half of a wide character
  std::u32string Joined;  // the characters that joined it
  int Width = 1;          // 2 for a wide character, 0 in its right half
  int Fg = -1;            // ANSI colour, -1 the default
  int Bg = -1;
  bool Bold = false;
  bool Reverse = false;
};

class ReplayTerminal {
 public:
  // `backColorErase`: erasing fills with the current background (bce), as
  // xterm does; without it, erased cells have no background to rely on
  // unless the default one is current.
  ReplayTerminal(int rows, int cols, bool backColorErase = true)
      : rows_(rows), cols_(cols), grid_(rows * cols), bottom_(rows), bce_(backColorErase) {}

  void Feed(std::string_view bytes) {
    pending_ += bytes;
    std::size_t i = 0;
    while (i < pending_.size()) {
      std::size_t used = Step(std::string_view(pending_).substr(i));
      if (used == 0) break;  // incomplete: wait for more
      i += used;
    }
    pending_.erase(0, i);
  }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  const ReplayCell& At(int row, int col) const { return grid_[(row - 1) * cols_ + (col - 1)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  int CursorStyle() const { return cursorStyle_; }  // DECSCUSR, or 100 + console cursor size
  bool CursorVisible() const { return cursorVisible_; }
  int KeyboardFlagsPushed() const { return kittyPushes_; }
  // Queries the terminal was sent (device control strings, device
  // attributes, the keyboard protocol), in order, as the bytes came.
  const std::vector<std::string>& Queries() const { return queries_; }
  // Rows that left the top of the alternate screen by scrolling, which
  // rxvt-unicode keeps in the user's history.
  int AlternateRowsScrolledOff() const { return alternateScrolledOff_; }
  // Takes the keyboard protocol query (CSI ? u) for "restore the cursor",
  // as st does: the cursor goes where mode 1049 saved it.
  void RestoreCursorOnKeyboardQuery() { restoreOnKeyboardQuery_ = true; }
  bool AlternateScreen() const { return alternate_; }
  bool BracketedPaste() const { return bracketedPaste_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  ReplayCell& Cell(int row, int col) { return grid_[(row - 1) * cols_ + (col - 1)]; }

  void Error(std::string what) { errors_.push_back(std::move(what)); }

  // Scrolls rows first..last up (content moving up) or down by `count`,
  // blank rows coming in.
  void ScrollRows(int first, int last, int count, bool up) {
    auto rowBegin = [this](int row) { return grid_.begin() + (row - 1) * cols_; };
    count = std::min(count, last - first + 1);
    if (up && first == 1 && alternate_) alternateScrolledOff_ += count;
    if (up) {
      std::move(rowBegin(first + count), rowBegin(last + 1), rowBegin(first));
      std::fill(rowBegin(last - count + 1), rowBegin(last + 1), Blank());
    } else {
      std::move_backward(rowBegin(first), rowBegin(last - count + 1), rowBegin(last + 1));
      std::fill(rowBegin(first), rowBegin(first + count), Blank());
    }
  }

  // Scrolls the rows of the scroll region up (content moving up) or down.
  void ScrollRegion(bool up, int count = 1) { ScrollRows(top_, bottom_, count, up); }

  // Inserts (count > 0) or deletes blank cells at the cursor, moving the
  // rest of the row; cells moved past the right edge are lost.
  void ShiftCells(int count) {
    auto at = [this](int col) { return grid_.begin() + (row_ - 1) * cols_ + (col - 1); };
    const int n = std::min(std::abs(count), cols_ - col_ + 1);
    if (count > 0) {
      std::move_backward(at(col_), at(cols_ + 1 - n), at(cols_ + 1));
      std::fill(at(col_), at(col_ + n), Blank());
    } else {
      std::move(at(col_ + n), at(cols_ + 1), at(col_));
      std::fill(at(cols_ + 1 - n), at(cols_ + 1), Blank());
    }
    // The halves of wide characters the shift parted are blanks.
    for (int c = 1; c <= cols_; ++c) {
      ReplayCell& cell = Cell(row_, c);
      const bool leftAlone = cell.Width == 2 && (c == cols_ || Cell(row_, c + 1).Width != 0);
      const bool rightAlone = cell.Width == 0 && (c == 1 || Cell(row_, c - 1).Width != 2);
      if (leftAlone || rightAlone) cell = Blank();
    }
  }

  // Cells `first` to `last` of the cursor's row are about to be replaced:
  // a wide character they cut in half is blanked.
  void BreakWide(int first, int last) {
    if (first > 1 && Cell(row_, first).Width == 0) Cell(row_, first - 1) = Blank();
    if (last < cols_ && Cell(row_, last).Width == 2) Cell(row_, last + 1) = Blank();
  }

  // Erases cells `first` to `last` of the cursor's row.
  void EraseCells(int first, int last) {
    BreakWide(first, last);
    for (int c = first; c <= last; ++c) Cell(row_, c) = Blank();
  }

  ReplayCell Blank() const {
    ReplayCell c;
    c.Ch = U' ';
    c.Bg = bce_ || bg_ == -1 ? bg_ : kEitherBackground;
    return c;
  }

  void LineFeed() {
    if (row_ == bottom_) {
      ScrollRegion(true);
    } else if (row_ < rows_) {
      ++row_;
    }
  }

  void Put(char32_t ch) {
    const int width = CharColumns(ch);
    if (width == 0) {
      Join(ch);
      return;
    }
    lastPut_ = ch;
    if (wrapPending_) {
      wrapPending_ = false;
      col_ = 1;
      LineFeed();
    }
    if (width == 2 && col_ == cols_) {
      Error("a wide character in the last column");
      return;
    }
    BreakWide(col_, col_ + width - 1);
    ReplayCell& c = Cell(row_, col_);
    c.Ch = ch;
    c.Joined.clear();
    c.Width = width;
    c.Fg = fg_;
    c.Bg = bg_;
    c.Bold = bold_;
    c.Reverse = reverse_;
    if (width == 2) {
      ReplayCell right = c;
      right.Ch = 0;
      right.Width = 0;
      Cell(row_, ++col_) = right;
    }
    if (col_ == cols_) {
      wrapPending_ = true;
    } else {
      ++col_;
    }
  }

  // A joining character goes with the character written last, in the
  // cell before the cursor (or under it, at the end of a row).
  void Join(char32_t ch) {
    int col = wrapPending_ ? col_ : col_ - 1;
    if (col >= 1 && Cell(row_, col).Width == 0) --col;
    if (col < 1) {
      Error("a joining character with nothing to join");
      return;
    }
    Cell(row_, col).Joined.push_back(ch);
  }

  // Interprets the character or sequence at the start of `s`; 0 when it is
  // incomplete.
  std::size_t Step(std::string_view s) {
    // Only setting a region, placing the cursor and a reverse index keep a
    // scroll prepared.
    scrollWasPrepared_ = scrollPrepared_;
    scrollPrepared_ = false;
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) return Escape(s);
    if (b < 0x20) {
      Control(b);
      return 1;
    }
    if (b < 0x80) {
      Put(b);
      return 1;
    }
    const Utf8Char c = DecodeUtf8(s);
    if (c.Status == Utf8Status::kIncomplete) return 0;
    if (c.Status == Utf8Status::kInvalid) {
      Error("bytes that are no UTF-8");
      return c.Length;
    }
    if (c.CodePoint <= 0x9F) Error("a C1 control character");
    Put(c.CodePoint);
    return c.Length;
  }

  void Control(unsigned char b) {
    switch (b) {
      case '\r':
        col_ = 1;
        wrapPending_ = false;
        break;
      case '\n':
        wrapPending_ = false;
        LineFeed();
        break;
      case '\b':
        wrapPending_ = false;
        if (col_ > 1) --col_;
        break;
      case 0x0E:
      case 0x0F:  // character sets
        break;
      default:
        Error("control byte " + std::to_string(b));
    }
  }

  std::size_t Escape(std::string_view s) {
    if (s.size() < 2) return 0;
    switch (s[1]) {
      case '[':
        return Csi(s);
      case '(':
        return s.size() < 3 ? 0 : 3;
      case '=':
      case '>':
        return 2;  // keypad modes
      case 'P': {  // a device control string, up to its terminator: a query
        const std::size_t end = s.find("\x1b\\", 2);
        if (end == std::string_view::npos) return 0;
        queries_.emplace_back(s.substr(0, end + 2));
        return end + 2;
      }
      case 'M':  // reverse index: up a row, scrolling down at the region's top
        wrapPending_ = false;
        scrollPrepared_ = scrollWasPrepared_;
        if (row_ == top_) {
          // Scrolling the whole screen down is meant only right after its
          // region was set; otherwise a cursor moved up too far did it.
          if (top_ == 1 && bottom_ == rows_ && !scrollPrepared_) {
            Error("reverse index on the top row scrolls");
          }
          ScrollRegion(false);
        } else {
          row_ = std::max(1, row_ - 1);
        }
        return 2;
      default:
        Error(std::string("escape ") + s[1]);
        return 2;
    }
  }

  static std::vector<int> Params(std::string_view p) {
    std::vector<int> out;
    int value = -1;
    for (char c : p) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        out.push_back(value);
        value = -1;
      }
    }
    out.push_back(value);
    return out;
  }

  static int Or(const std::vector<int>& p, std::size_t i, int fallback) {
    return i < p.size() && p[i] > 0 ? p[i] : fallback;
  }

  std::size_t Csi(std::string_view s) {
    std::size_t i = 2;
    char marker = 0;
    if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '<')) marker = s[i++];
    const std::size_t paramsStart = i;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    const std::size_t paramsEnd = i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i >= s.size()) return 0;
    const char final = s[i];
    const std::vector<int> p = Params(s.substr(paramsStart, paramsEnd - paramsStart));
    const std::string_view intermediates = s.substr(paramsEnd, i - paramsEnd);
    const std::size_t length = i + 1;
    if (marker == '?') {
      PrivateMode(p, final);
    } else if (marker == '>' || marker == '<') {
      if (final != 'u') Error("unknown private sequence");
      kittyPushes_ += marker == '>' ? 1 : -1;
    } else if (intermediates == " " && final == 'q') {
      cursorStyle_ = Or(p, 0, 0);
    } else if (!intermediates.empty()) {
      Error("unknown intermediate");
    } else {
      Plain(p, final);
    }
    return length;
  }

  void PrivateMode(const std::vector<int>& p, char final) {
    if (final == 'u') {  // the keyboard protocol query
      queries_.emplace_back("\x1b[?u");
      if (restoreOnKeyboardQuery_) {
        row_ = savedRow_;
        col_ = savedCol_;
        wrapPending_ = false;
      }
      return;
    }
    if (final == 'c') {  // the console's cursor size
      cursorStyle_ = 100 + Or(p, 0, 0);
      return;
    }
    if (final != 'h' && final != 'l') {
      Error("unknown private final");
      return;
    }
    for (int mode : p) {
      if (mode == 25) cursorVisible_ = final == 'h';
      if (mode == 2004) bracketedPaste_ = final == 'h';
      if (mode == 47 || mode == 1047) Error("an alternate screen that keeps no cursor");
      if (mode == 1049) SwitchScreen(final == 'h');
    }
  }

  // Mode 1049: the cursor saved and the alternate screen cleared on the way
  // in; the main screen and the cursor back on the way out.
  void SwitchScreen(bool toAlternate) {
    if (toAlternate == alternate_) return;
    std::swap(grid_, otherGrid_);
    if (toAlternate) {
      savedRow_ = row_;
      savedCol_ = col_;
      grid_.assign(rows_ * cols_, Blank());
    } else {
      row_ = savedRow_;
      col_ = savedCol_;
    }
    wrapPending_ = false;
    alternate_ = toAlternate;
  }

  void Plain(const std::vector<int>& p, char final) {
    switch (final) {
      case 't':  // window operations (xterm's title stack): nothing to show
        break;
      case 'c':  // primary device attributes
        if (Or(p, 0, 0) != 0) Error("device attributes with a parameter");
        queries_.emplace_back("\x1b[c");
        break;
      case 'r': {  // scroll region; the cursor goes home
        scrollPrepared_ = true;
        top_ = Or(p, 0, 1);
        bottom_ = Or(p, 1, rows_);
        if (top_ < 1 || bottom_ > rows_ || top_ >= bottom_) Error("bad scroll region");
        top_ = std::clamp(top_, 1, rows_);
        bottom_ = std::clamp(bottom_, top_, rows_);
        row_ = 1;
        col_ = 1;
        wrapPending_ = false;
        break;
      }
      case 'H':
      case 'f': {
        scrollPrepared_ = scrollWasPrepared_;
        const int r = Or(p, 0, 1);
        const int c = Or(p, 1, 1);
        if (r > rows_ || c > cols_) Error("cursor placed outside the terminal");
        row_ = std::min(r, rows_);
        col_ = std::min(c, cols_);
        wrapPending_ = false;
        break;
      }
      case 'A':
        row_ = std::max(1, row_ - Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'B':
        row_ = std::min(rows_, row_ + Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'C':
        col_ = std::min(cols_, col_ + Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'D':
        col_ = std::max(1, col_ - Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'G':
        col_ = std::min(cols_, Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'd':
        row_ = std::min(rows_, Or(p, 0, 1));
        wrapPending_ = false;
        break;
      case 'J': {
        if (Or(p, 0, 0) != 2) BreakWide(col_, cols_);
        const int from = Or(p, 0, 0) == 2 ? 0 : (row_ - 1) * cols_ + (col_ - 1);
        for (int k = from; k < rows_ * cols_; ++k) grid_[k] = Blank();
        break;
      }
      case 'K':
        EraseCells(col_, cols_);
        break;
      case 'X':  // erase cells; the cursor stays
        EraseCells(col_, std::min(cols_, col_ + Or(p, 0, 1) - 1));
        break;
      case 'b':  // repeat the character written last
        if (lastPut_ == 0) Error("repeat without a character");
        for (int k = Or(p, 0, 1); k > 0 && lastPut_ != 0; --k) Put(lastPut_);
        break;
      case '@':
        ShiftCells(Or(p, 0, 1));
        break;
      case 'P':
        ShiftCells(-Or(p, 0, 1));
        break;
      case 'L':  // rows inserted or deleted within the scroll region
      case 'M':
        if (row_ < top_ || row_ > bottom_) {
          Error("rows inserted or deleted outside the scroll region");
          break;
        }
        ScrollRows(row_, bottom_, Or(p, 0, 1), final == 'M');
        col_ = 1;
        wrapPending_ = false;
        break;
      case 'S':
        ScrollRegion(true, Or(p, 0, 1));
        break;
      case 'T':
        if (p.size() > 1) Error("mouse tracking");
        ScrollRegion(false, Or(p, 0, 1));
        break;
      case 'm':
        Sgr(p);
        break;
      case 'h':
      case 'l':
        if (Or(p, 0, 0) == 4) Error("insert mode");
        break;  // screen's and tmux's cursor modes
      default:
        Error(std::string("unknown CSI final ") + final);
    }
  }

  void Sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) {
        fg_ = bg_ = -1;
        bold_ = reverse_ = false;
      } else if (v == 1) {
        bold_ = true;
      } else if (v == 22) {
        bold_ = false;
      } else if (v == 7) {
        reverse_ = true;
      } else if (v == 27) {
        reverse_ = false;
      } else if (v == 5 || v == 6) {
        Error("blinking");
      } else if (v >= 30 && v <= 37) {
        fg_ = v - 30;
      } else if (v == 39) {
        fg_ = -1;
      } else if (v >= 40 && v <= 47) {
        bg_ = v - 40;
      } else if (v == 49) {
        bg_ = -1;
      } else if (v >= 90 && v <= 97) {
        fg_ = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        bg_ = v - 100 + 8;
      } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (v == 38 ? fg_ : bg_) = p[k + 2];
        k += 2;
      } else {
        Error("unknown SGR " + std::to_string(v));
      }
    }
  }

  int rows_;
  int cols_;
  std::vector<ReplayCell> grid_;
  std::vector<ReplayCell> otherGrid_;  // the screen not shown
  bool alternate_ = false;
  bool bracketedPaste_ = false;
  int savedRow_ = 1;
  int savedCol_ = 1;
  std::string pending_;
  int top_ = 1;  // the scroll region
  int bottom_ = 0;
  bool bce_;
  int row_ = 1;
  int col_ = 1;
  bool wrapPending_ = false;
  bool scrollPrepared_ = false;     // a region was set, the cursor placed since
  bool scrollWasPrepared_ = false;  // so before the sequence at hand
  char32_t lastPut_ = 0;
  int fg_ = -1;
  int bg_ = -1;
  bool bold_ = false;
  bool reverse_ = false;
  int cursorStyle_ = -1;
  bool cursorVisible_ = true;
  int kittyPushes_ = 0;
  std::vector<std::string> queries_;
  int alternateScrolledOff_ = 0;
  bool restoreOnKeyboardQuery_ = false;
  std::vector<std::string> errors_;
};

}  // namespace notix::replay
