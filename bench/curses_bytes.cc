// Bytes NOTIX's presenter sends to the terminal against the bytes ncurses
// sends for the same frames, the reference for terminal output
// optimisation. A whole run of NOTIX over a real directory, driven by
// scripted keys on a virtual screen of 80 x 25, records every frame it
// shows; the same frames then go through NOTIX's presenter and through
// ncurses (newterm over a pipe, the same cells written with the wide-char
// calls and colour pairs, one refresh per frame), both for the terminfo
// entry named by NOTIX_BENCH_TERM (xterm-256color by default) at 80 x 25.
//
// The ncurses side does what a careful curses program showing the same
// frames with the same features does: it switches bracketed paste and the
// keypad's application mode on as it sets the terminal up, as NOTIX's
// terminal does; in each frame it shows
// the frame's cursor as NOTIX shows it, visible (curs_set) and in the
// frame's shape: a cursor style (terminfo's Ss, sent with tputs when the
// shape changes) where the terminal has styles, else the very visible
// cursor (curs_set 2, cvvis) for insert and the normal one otherwise; at
// the exit it gives back what it changed: bracketed paste off and, where a
// style was shown, the user's own cursor style (ESC [ 0 q, what NOTIX's
// terminal sends), then endwin, which gives back the cursor's visibility.
//
//   notix_bench_curses [directory [notix arguments...]]
//
// Prints one line per frame of the sequence with both byte counts and their
// ratio, then the real exit, then the worst ratio over all of them. What
// either sends to set the terminal up (ncurses' newterm and bracketed paste,
// NOTIX's terminal) is not a frame and not counted; all else either sends
// is counted in its frame. The exit is what a real run sends as it ends:
// NOTIX's terminal giving the user's screen back and writing the ending's
// lines (the banner) inline at the cursor, on a pseudo-terminal, as the
// terminal receives it; against ncurses' restoration and endwin followed by
// the same lines, as a curses program would print them once it has left the
// screen (a line feed ending each, which the terminal's output processing
// sends as a carriage return and a line feed).

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codepage/utf8.h"
#include "dos/dos_posix.h"
#include "driver/run.h"
#include "kit/key_codes.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "pty_run.h"
#include "support/scripted_keys.h"
#include "term/inline_text.h"
#include "term/presenter.h"
#include "term/terminal.h"
#include "term/terminfo.h"

// Last: its macros (`lines`, `columns`, ...) would clash with the names of
// the headers above.
#include <term.h>

namespace {

using namespace notix;

// The terminfo entry both use: NOTIX_BENCH_TERM, else xterm-256color.
const char* const kTerm =
    std::getenv("NOTIX_BENCH_TERM") ? std::getenv("NOTIX_BENCH_TERM") : "xterm-256color";
constexpr int kRows = 25;
constexpr int kListRows = kRows - 2;  // below the two header rows
constexpr KeyCode kKeyLetterX = 0x2D78;
// The cursor styles (DECSCUSR) NOTIX shows: the PC's cursors blink, a
// block for insert, an underline otherwise; and the style it gives back at
// the end, the one the user configured.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;
constexpr std::string_view kUsersCursorShape = "\x1b[0 q";

struct NamedFrame {
  const char* Name;
  std::size_t Index;  // into the frames of the run
};

// The run's key script, and the frames worth naming: the list comes up
// with the first description open (frame 0); Downs move the highlight to
// the window's last row, the next Down scrolls, then PgDn, a typed letter,
// Esc closing the description and Esc leaving.
std::vector<KeyEvent> Script(std::vector<NamedFrame>& named) {
  std::vector<KeyEvent> keys;
  auto key = [&](KeyCode code, const char* name = nullptr) {
    keys.push_back({code, false});
    if (name) named.push_back({name, keys.size()});
  };
  named.push_back({"start-up screen", 0});
  key(kKeyDown, "Down within the window");
  for (int i = 1; i < kListRows - 1; ++i) key(kKeyDown);
  key(kKeyDown, "Down that scrolls");
  key(kKeyPgDn, "PgDn");
  key(kKeyLetterX, "typing a character");
  key(kKeyEsc, "Esc closing the description");
  key(kKeyEsc);  // leaves: the exit, measured on its own
  return keys;
}

// Every frame a whole run shows, in order: the screen at each wait for a
// key, and the screen as the run leaves it.
std::vector<Screen> RecordFrames(const std::vector<std::string>& args,
                                 const std::vector<KeyEvent>& script) {
  PosixDosSetup setup = SetUpPosixDosFromEnvironment(NameEncoding::kBytes);
  if (!setup.Dos) {
    std::fprintf(stderr, "notix_bench_curses: %s\n", setup.Error.c_str());
    std::exit(1);
  }
  Screen screen(kRows, 0x07);
  screen.AllowDrawing(true);
  ScriptedKeys keys(script, ScriptedKeys::Pace::kOneByOne);
  Keyboard keyboard(keys);
  std::vector<Screen> frames;
  keyboard.SetBeforeWait([&] { frames.push_back(screen); });
  Facilities facilities{
      .Dos = *setup.Dos, .Screen = screen, .Keyboard = &keyboard, .Utf8 = true, .CleanUp = [&] {
        frames.push_back(screen);
      }};
  const int code = RunNotix(args, facilities);
  if (code != 0 || keys.Remaining() != 0) {
    std::fprintf(stderr, "notix_bench_curses: the run ended with code %d, %zu keys unused\n", code,
                 keys.Remaining());
    std::exit(1);
  }
  return frames;
}

std::vector<std::size_t> NotixBytes(const std::vector<Screen>& frames) {
  std::size_t sent = 0;
  Presenter presenter(
      LoadTerminalCaps(), true, [&](std::string_view bytes) { sent += bytes.size(); }, kRows,
      Screen::kColumns);
  std::vector<std::size_t> bytes;
  for (const Screen& frame : frames) {
    sent = 0;
    presenter.Present(frame);
    bytes.push_back(sent);
  }
  return bytes;
}

// The bytes of NOTIX's real exit on a pseudo-terminal of 80 x 25: the
// terminal ending after `last` was the last frame shown, leaving `ending`'s
// lines behind.
std::size_t NotixExitBytes(const Screen& last, const Screen& ending) {
  PtyRun pty("notix_bench_curses", kRows, kTerm);
  pty.Terminal().Present(last);
  const std::size_t shown = pty.Far().Settled();
  pty.Terminal().End(ending);
  return pty.Far().Settled() - shown;
}

// ncurses on the write end of a pipe whose read end is drained after each
// refresh. The pipe holds a whole frame, so ncurses never waits.
class Curses {
 public:
  Curses() {
    setlocale(LC_CTYPE, "C.UTF-8");
    setenv("LINES", std::to_string(kRows).c_str(), 1);
    setenv("COLUMNS", std::to_string(Screen::kColumns).c_str(), 1);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe");
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    readEnd_ = fds[0];
    out_ = fdopen(fds[1], "w");
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm(kTerm, out_, in_);
    if (screen_ == nullptr) Fail("newterm");
    set_term(screen_);
    start_color();
    use_default_colors();
    // A program that reads the arrows and function keys, as NOTIX does,
    // switches the keypad's application mode on (smkx) and off at endwin.
    keypad(stdscr, TRUE);
    styles_ = Capability("Ss");
    pasteOn_ = Capability("BE", "\x1b[?2004h");
    pasteOff_ = Capability("BD", "\x1b[?2004l");
    // ncurses sets the terminal up and clears it on its first refresh; that
    // is not counted, though NOTIX's first frame pays for its own clearing.
    // Bracketed paste goes on with it, as NOTIX's terminal switches it on.
    Send(pasteOn_);
    refresh();
    setUpBytes_ = Drain();
  }
  ~Curses() {
    if (!ended_) endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    close(readEnd_);
  }

  std::size_t SetUpBytes() const { return setUpBytes_; }

  // Gives back what the set-up and the frames changed, bracketed paste and
  // the cursor's shape, leaves the screen (endwin, which gives back the
  // cursor's visibility) and returns the bytes sent.
  std::size_t End() {
    Send(pasteOff_);
    if (shapeShown_) Send(std::string(kUsersCursorShape));
    endwin();
    ended_ = true;
    return Drain();
  }

  // Writes every cell of `frame`, places the cursor, refreshes, shows the
  // frame's cursor, and returns the bytes sent.
  std::size_t Show(const Screen& frame) {
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= Screen::kColumns; ++col) {
        const Cell& cell = frame.At(row, col);
        if (cell.Columns == 0) continue;  // the right half of a wide glyph
        std::wstring glyph;
        std::string utf8;
        AppendCellText(utf8, cell);
        for (std::string_view rest = utf8; !rest.empty();) {
          const Utf8Char c = DecodeUtf8(rest);
          glyph.push_back(static_cast<wchar_t>(c.CodePoint));
          rest.remove_prefix(std::max<std::size_t>(c.Length, 1));
        }
        cchar_t cc;
        setcchar(&cc, glyph.c_str(), AttributesOf(cell.Attr, frame.Blinking()),
                 PairOf(cell.Attr, frame.Blinking()), nullptr);
        // The bottom-right cell is stored, though the cursor cannot move past it.
        mvadd_wch(row - 1, col - 1, &cc);
      }
    }
    move(frame.CursorRow() - 1, frame.CursorColumn() - 1);
    refresh();
    ShowCursorShape(frame.CursorShapeNow());
    return Drain();
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "notix_bench_curses: %s failed\n", what);
    std::exit(1);
  }

  // Sends a terminfo string to the terminal ncurses drives, as a curses
  // program does with tputs: putp would write it to standard output, not
  // to newterm's terminal. Flushed at once, so that it keeps its place
  // among what ncurses writes.
  void Send(const std::string& string) {
    static FILE* out;
    out = out_;
    tputs(string.c_str(), 1, [](int c) { return std::fputc(c, out); });
    std::fflush(out_);
  }

  // terminfo's string `name` of the terminal ncurses drives, else `absent`.
  static std::string Capability(const char* name, const char* absent = "") {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : absent;
  }

  // The cursor as the frame shows it, with what NOTIX uses for it: the
  // cursor stays visible; its shape is a cursor style (Ss) where the
  // terminal has styles, sent when it changes, and otherwise the very
  // visible cursor (cvvis, curs_set 2) for insert, the normal one
  // otherwise.
  void ShowCursorShape(CursorShape shape) {
    const bool insert = shape == CursorShape::kInsert;
    if (styles_.empty()) {
      curs_set(insert ? 2 : 1);
      return;
    }
    curs_set(1);
    if (shapeShown_ == shape) return;
    Send(tiparm(styles_.c_str(), insert ? kBlinkingBlock : kBlinkingUnderline));
    shapeShown_ = shape;
  }

  // Without colours, NOTIX shows a coloured background in reverse video;
  // black on light grey, the reverse of the terminal's default pair, is
  // that pair in reverse video.
  static attr_t AttributesOf(uint8_t attr, bool blinking) {
    const int bg = blinking ? (attr >> 4) & 7 : attr >> 4;
    return ReversedDefault(attr, blinking) || (!has_colors() && (bg & 7) != 0) ? A_REVERSE
                                                                               : A_NORMAL;
  }
  static bool ReversedDefault(uint8_t attr, bool blinking) {
    const int bg = blinking ? (attr >> 4) & 7 : attr >> 4;
    return (attr & 0x0F) == 0 && bg == 7;
  }

  // The colour pair of a PC attribute, as NOTIX shows it: light grey on
  // black is the terminal's default pair, blinking is never sent.
  short PairOf(uint8_t attr, bool blinking) {
    static constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    const int fg = attr & 0x0F;
    const int bg = blinking ? (attr >> 4) & 7 : attr >> 4;
    if ((fg == 7 && bg == 0) || ReversedDefault(attr, blinking)) return 0;
    if (!has_colors()) return 0;
    auto [it, added] = pairs_.try_emplace(std::pair{fg, bg}, static_cast<short>(pairs_.size() + 1));
    if (added) {
      init_pair(it->second, static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)),
                static_cast<short>(kPcToCurses[bg & 7] + (bg & 8)));
    }
    return it->second;
  }

  std::size_t Drain() {
    std::fflush(out_);
    std::size_t total = 0;
    char buffer[65536];
    ssize_t n;
    while ((n = read(readEnd_, buffer, sizeof buffer)) > 0) total += static_cast<std::size_t>(n);
    return total;
  }

  int readEnd_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::size_t setUpBytes_ = 0;
  bool ended_ = false;
  std::string styles_;  // Ss, "" without cursor styles
  std::string pasteOn_;
  std::string pasteOff_;
  std::optional<CursorShape> shapeShown_;
  std::map<std::pair<int, int>, short> pairs_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<NamedFrame> named;
  const std::vector<KeyEvent> script = Script(named);
  std::vector<Screen> frames =
      RecordFrames(std::vector<std::string>(argv + std::min(argc, 2), argv + argc), script);
  if (frames.size() != script.size() + 1) {
    std::fprintf(stderr, "notix_bench_curses: %zu frames for %zu keys\n", frames.size(),
                 script.size());
    return 1;
  }

  int devNull = open("/dev/null", O_WRONLY);
  if (!SetUpTerminfo(kTerm, devNull)) {
    std::fprintf(stderr, "no terminfo entry for %s\n", kTerm);
    return 1;
  }
  // The frames shown, one at each wait for a key; the last frame is the
  // screen the run ends with, which is not shown but left behind.
  const Screen ending = std::move(frames.back());
  frames.pop_back();
  std::vector<std::size_t> notix = NotixBytes(frames);
  std::vector<std::size_t> curses;
  std::size_t cursesSetUp = 0;
  // The lines the ending leaves, as they are printed on the user's screen.
  const std::string endingLines = InlineText(ending.EndingLines(), LoadTerminalCaps(), true,
                                             ending.Blinking(), ending.StartAttr());
  {
    Curses reference;
    cursesSetUp = reference.SetUpBytes();
    for (const Screen& frame : frames) curses.push_back(reference.Show(frame));
    curses.push_back(reference.End() + endingLines.size());
  }
  notix.push_back(NotixExitBytes(frames.back(), ending));
  named.push_back({"the exit, banner inline", frames.size()});

  auto ratio = [&](std::size_t i) {
    if (curses[i] == 0) return notix[i] == 0 ? 1.0 : HUGE_VAL;
    return static_cast<double>(notix[i]) / static_cast<double>(curses[i]);
  };
  std::printf(
      "%s, 80 x 25; ncurses' set-up, bracketed paste on and first clearing (%zu bytes) not "
      "counted\n",
      kTerm, cursesSetUp);
  for (const NamedFrame& frame : named) {
    std::printf("%-28s notix %5zu bytes, ncurses %5zu bytes, ratio %.2f\n", frame.Name,
                notix[frame.Index], curses[frame.Index], ratio(frame.Index));
  }
  std::size_t worst = 0;
  for (std::size_t i = 0; i < notix.size(); ++i) {
    if (ratio(i) > ratio(worst)) worst = i;
  }
  std::printf("%-28s ratio %.2f (frame %zu of %zu, the exit the last)\n", "worst frame of the run",
              ratio(worst), worst, notix.size());
  return 0;
}
