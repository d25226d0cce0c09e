#include "term/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "ending/run_ending.h"
#include "term/display_text.h"
#include "term/host_console.h"
#include "term/inline_text.h"
#include "term/terminfo.h"

namespace notix {
namespace {

// The kitty keyboard protocol: the query, and the push and pop of the
// "disambiguate" flag, which reports Esc, Ctrl and Alt keys and the keypad
// keys unambiguously, with the lock keys.
constexpr std::string_view kKeyboardQuery = "\x1b[?u";
constexpr std::string_view kKeyboardPush = "\x1b[>1u";
constexpr std::string_view kKeyboardPop = "\x1b[<u";
// DECRQSS for DECSCUSR: the cursor style the user has, to give back at the
// end.
constexpr std::string_view kCursorStyleQuery = "\x1bP$q q\x1b\\";
// Primary device attributes, which every terminal answers: its answer comes
// after the answers to the queries before it, and says that no more come.
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
// How long the end of a run waits for answers still on their way, so that
// they do not reach the shell as typed text.
constexpr std::chrono::milliseconds kAnswersWait{300};

// Bracketed paste, where terminfo does not name it (BE, BD): xterm's
// private mode, which terminals without it ignore.
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

// The cursor shape the user configured: DECSCUSR 0. terminfo's Se is the
// terminal's own default (a steady block for xterm), which is seldom the
// user's.
constexpr std::string_view kUsersCursorShape = "\x1b[0 q";

// Why a terminal is too small: shown instead of the screen until it is
// large enough.
constexpr std::string_view kSizeNotice = "The terminal must have at least 80 columns and 12 rows.";

// ESCDELAY, as curses programs read it: milliseconds.
std::chrono::milliseconds EscPauseFromEnvironment() {
  constexpr long kLongest = 10000;
  const char* value = getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return TerminalKeys::kDefaultEscPause;
  char* end = nullptr;
  errno = 0;
  const long ms = strtol(value, &end, 10);
  if (*end != '\0' || errno != 0 || ms < 0 || ms > kLongest) {
    return TerminalKeys::kDefaultEscPause;
  }
  return std::chrono::milliseconds(ms);
}

using enum TermCap;

std::string StringOr(const TerminalCaps& caps, TermCap code, std::string_view fallback) {
  return caps[code].empty() ? std::string(fallback) : caps[code];
}

// One terminal at a time: the signal handlers and the terminfo entry are
// the process's.
bool gOpen = false;

// The terminal's size; where the terminal does not tell, its terminfo entry's.
bool QuerySize(int fd, const TerminalCaps& caps, int& rows, int& cols) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
    return true;
  }
  rows = caps.Number(kLines);
  cols = caps.Number(kCols);
  return rows > 0 && cols > 0;
}

termios RawMode(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

Terminal::OpenResult Refused(std::string message) {
  Terminal::OpenResult result;
  result.Status = Terminal::OpenStatus::kRefused;
  result.Message = std::move(message);
  return result;
}

}  // namespace

Terminal::OpenResult Terminal::Open(int inFd, int outFd, const char* termName) {
  if (!isatty(inFd) || !isatty(outFd)) return OpenResult{};
  if (gOpen) return Refused("The terminal is already in use.");
  if (!SetUpTerminfo(termName, outFd)) return Refused("The terminal type is unknown (see TERM).");
  TerminalCaps caps = LoadTerminalCaps();
  int rows = 0;
  int cols = 0;
  // A terminal smaller than the list needs is taken all the same: it shows
  // the size notice until it is made large enough.
  if (!QuerySize(outFd, caps, rows, cols)) return Refused("The terminal's size is unknown.");
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) return Refused("The terminal's modes cannot be read.");
  std::unique_ptr<Terminal> terminal(
      new Terminal(inFd, outFd, saved, std::move(caps), rows, cols, LocaleIsUtf8()));
  if (terminal->caps_[kCup].empty()) {
    terminal->Restore();
    return Refused("The terminal cannot move its cursor.");
  }
  OpenResult result;
  result.Status = OpenStatus::kOpened;
  result.Terminal = std::move(terminal);
  return result;
}

Terminal::Terminal(int inFd, int outFd, const termios& saved, TerminalCaps caps, int rows, int cols,
                   bool utf8)
    : inFd_(inFd),
      outFd_(outFd),
      saved_(saved),
      startRows_(std::max(rows, kMinRows)),
      rows_(rows),
      cols_(cols),
      utf8_(utf8),
      caps_(std::move(caps)),
      escPause_(EscPauseFromEnvironment()) {
  gOpen = true;
  if (!caps_[kSs].empty()) caps_.Set(kSe, std::string(kUsersCursorShape));
  smcup_ = caps_[kSmcup];
  rmcup_ = caps_[kRmcup];
  if (smcup_.empty() || rmcup_.empty()) smcup_ = rmcup_ = "";
  pasteOn_ = StringOr(caps_, kBE, kPasteOn);
  pasteOff_ = StringOr(caps_, kBD, kPasteOff);
  bell_ = StringOr(caps_, kBel, "\a");
  presenter_ = std::make_unique<Presenter>(
      caps_, utf8_, [this](std::string_view bytes) { Write(bytes); }, rows, cols);

  KeyDecoder decoder;
  decoder.AddTerminfoKeys([](const char* name) { return TerminfoString(name); });
  decoder.Settings().Utf8 = utf8_;
  TerminalKeys::Hooks hooks;
  hooks.CheckSignals = [this] { return CheckSignals(); };
  hooks.KeyboardProtocolReply = [this](int flags) { return OnKeyboardProtocolReply(flags); };
  hooks.Suspend = [this] { Suspend(); };
  hooks.CursorStyleReply = [this](int style) {
    presenter_->SetUsersCursorStyle(style);
    UpdateCrashRestore();
  };
  hooks.DeviceAttributesReply = [this] { answersAwaited_ = false; };
  hooks.LateTailDropped = [this] { Write(bell_); };
  keys_ = std::make_unique<TerminalKeys>(inFd_, signals_.WakeFd(), std::move(decoder),
                                         std::move(hooks), escPause_);

  signals_.Install(inFd_, outFd_, saved_);
  const termios raw = RawMode(saved_);
  tcsetattr(inFd_, TCSADRAIN, &raw);
  Write(caps_[kSmkx]);
  UpdateCrashRestore();
}

Terminal::~Terminal() { Restore(); }

void Terminal::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = write(outFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{outFd_, POLLOUT, 0};
      poll(&out, 1, -1);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; reading it will end the run
    }
  }
}

std::function<void(std::string_view)> Terminal::PlainSink() {
  return [this](std::string_view text) {
    // Raw mode: each line end is a carriage return and a line feed.
    std::string out;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = text.find('\n', start);
      out +=
          DisplayText(text.substr(start, end == std::string_view::npos ? end : end - start), utf8_);
      if (end == std::string_view::npos) break;
      out += "\r\n";
      start = end + 1;
    }
    Write(out);
  };
}

std::string Terminal::TakeScreenBytes() const { return smcup_ + pasteOn_; }

std::string Terminal::QueryBytes() const {
  std::string out;
  if (!caps_[kSs].empty()) out += kCursorStyleQuery;
  out += kKeyboardQuery;
  out += kDeviceAttributesQuery;
  return out;
}

void Terminal::AwaitAnswers() {
  if (!answersAwaited_) return;
  answersAwaited_ = false;
  keys_->AwaitDeviceAttributes(kAnswersWait);
}

void Terminal::Present(const Screen& screen) {
  if (restored_ || !screen.Drawing()) return;
  if (!onScreen_) {
    // The user's screen, history and scrollback stay as they are. The
    // queries go out once, before the first frame, which clears the screen
    // and places all it draws: a terminal that takes a query for something
    // else (st restores the saved cursor on the keyboard query) shows
    // nothing of it. Their answers come with the keys.
    onScreen_ = true;
    Write(TakeScreenBytes() + QueryBytes());
    answersAwaited_ = true;
  }
  if (screen.Bells() != bellsRung_) {
    bellsRung_ = screen.Bells();
    Write(bell_);
  }
  if (screen.RedrawRequests() != redrawsDone_) {
    redrawsDone_ = screen.RedrawRequests();
    presenter_->Invalidate();
  }
  if (TooSmall()) {
    ShowSizeNotice();
  } else {
    presenter_->Present(screen);
  }
  UpdateCrashRestore();
}

void Terminal::ShowSizeNotice() {
  if (noticeShown_) return;
  noticeShown_ = true;
  // Whatever the terminal showed is gone from the presenter's record: the
  // next frame draws everything.
  presenter_->Invalidate();
  Write(caps_[kSgr0] + caps_[kClear] +
        std::string(kSizeNotice.substr(0, static_cast<std::size_t>(std::max(cols_ - 1, 0)))));
}

bool Terminal::OnKeyboardProtocolReply(int) {
  if (restored_) return false;
  if (!kittyPushed_) {
    Write(kKeyboardPush);
    kittyPushed_ = true;
    UpdateCrashRestore();
  }
  return true;
}

bool Terminal::CheckSignals() {
  EndRunIfStopRequested();
  if (signals_.TakeSuspend()) Suspend();
  if (!signals_.TakeResize()) return false;
  int rows = 0;
  int cols = 0;
  if (QuerySize(outFd_, caps_, rows, cols)) {
    rows_ = rows;
    cols_ = cols;
  }
  presenter_->Resize(rows_, cols_);
  noticeShown_ = false;
  if (resizeHook_) resizeHook_(rows_, cols_);
  return true;
}

void Terminal::Suspend() {
  // The terminal goes back to the shell as it was while the process stands
  // still; when it continues, the program takes the terminal again and
  // draws the whole screen, whatever the shell wrote meanwhile.
  AwaitAnswers();
  Write(RestoreBytes());
  tcsetattr(inFd_, TCSADRAIN, &saved_);
  TerminalSignals::StopProcess();
  const termios raw = RawMode(saved_);
  tcsetattr(inFd_, TCSADRAIN, &raw);
  Write(caps_[kSmkx]);
  if (kittyPushed_) Write(kKeyboardPush);
  if (onScreen_) Write(TakeScreenBytes());
  presenter_->UsersCursorBack();
  signals_.NoteResize();  // the size may have changed too: settled with the redraw
}

std::string Terminal::RestoreBytes(EndingMoment moment) const {
  std::string out;
  if (kittyPushed_) out += kKeyboardPop;
  out += caps_[kRmkx];
  if (onScreen_) out += pasteOff_;
  // On the alternate screen the cursor stays where it is: moving it below
  // the drawing could scroll that screen, and rxvt-unicode keeps what
  // scrolls off it in the user's history.
  out += presenter_->EndingBytes(/*keepsDrawing=*/rmcup_.empty(), moment);
  if (onScreen_) out += rmcup_;
  return out;
}

void Terminal::UpdateCrashRestore() { signals_.SetCrashRestore(RestoreBytes()); }

void Terminal::Restore(EndingMoment moment) {
  if (restored_) return;
  restored_ = true;
  AwaitAnswers();
  Write(RestoreBytes(moment));
  tcsetattr(inFd_, TCSADRAIN, &saved_);
  signals_.Release();
  gOpen = false;
}

void Terminal::End(const Screen& screen) {
  if (restored_) return;
  if (onScreen_ && rmcup_.empty()) {
    // Drawn on the user's own screen: what the ending drew there stays.
    Present(screen);
    Restore(EndingMoment::kAfterLastFrame);
    return;
  }
  Restore(EndingMoment::kAfterLastFrame);
  // The user's modes are back: where the terminal's driver turns a line
  // feed into CR LF, a line feed alone ends each line.
  const bool crlfByDriver = (saved_.c_oflag & OPOST) != 0 && (saved_.c_oflag & ONLCR) != 0;
  Write(InlineText(screen.EndingLines(), caps_, utf8_, screen.Blinking(), screen.StartAttr(),
                   crlfByDriver ? "\n" : "\r\n"));
}

}  // namespace notix
