#include "term/terminal.h"

#include "term/host_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "codepage/cp437.h"
#include "ending/run_ending.h"
#include "term/inline_text.h"

namespace notix {
namespace {

// The kitty keyboard protocol: the query, and the push and pop of the
// "disambiguate" flag, which reports Esc, Ctrl and Alt keys and the keypad
// keys unambiguously, with the lock keys.
constexpr std::string_view kKeyboardQuery = "\x1b[?u";
constexpr std::string_view kKeyboardPush = "\x1b[>1u";
constexpr std::string_view kKeyboardPop = "\x1b[<u";

// Bracketed paste, where terminfo does not name it (BE, BD): xterm's
// private mode, which terminals without it ignore.
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";

// The cursor shape the user configured: DECSCUSR 0. terminfo's Se is the
// terminal's own default (a steady block for xterm), which is seldom the
// user's.
constexpr std::string_view kUsersCursorShape = "\x1b[0 q";

// Why a terminal is too small, at start and while the list runs.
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

std::string StringOr(const char* name, std::string_view fallback) {
  std::string value = TerminfoString(name);
  return value.empty() ? std::string(fallback) : value;
}

// --- What the signal handlers may touch ----------------------------------------

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspended = 0;
volatile sig_atomic_t gWakeFd = -1;
bool gOpen = false;

// The restoring a crash handler does: bytes prepared beforehand (two
// buffers, so that one is always whole) and the saved termios.
struct CrashRestore {
  std::array<std::array<char, 1024>, 2> bytes;
  std::array<std::size_t, 2> length{};
  std::atomic<int> current{-1};
  volatile sig_atomic_t inFd = -1;
  volatile sig_atomic_t outFd = -1;
  termios saved{};
};
CrashRestore gCrash;

void Wake() {
  const int saved = errno;
  if (gWakeFd >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(gWakeFd, &byte, 1);
  }
  errno = saved;
}

void OnEndingSignal(int sig) {
  RequestStop(sig);  // the key wait and a long read or write both ask for it
  Wake();
}

void OnResize(int) {
  gResized = 1;
  Wake();
}

void OnSuspend(int) {
  gSuspended = 1;
  Wake();
}

void OnCrash(int sig) {
  const int slot = gCrash.current.load();
  if (slot >= 0 && gCrash.outFd >= 0) {
    [[maybe_unused]] ssize_t n =
        write(gCrash.outFd, gCrash.bytes[slot].data(), gCrash.length[slot]);
  }
  if (gCrash.inFd >= 0) tcsetattr(gCrash.inFd, TCSADRAIN, &gCrash.saved);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
}

// The signals the terminal handles: those that end the run quietly, the
// resize, and the crashes, after which the terminal is restored as far as
// a signal handler can.
struct HandledSignal {
  int number;
  void (*handler)(int);
};
constexpr HandledSignal kHandledSignals[] = {
    {SIGTERM, OnEndingSignal}, {SIGHUP, OnEndingSignal}, {SIGQUIT, OnEndingSignal},
    {SIGINT, OnEndingSignal},  // only from another process: Ctrl-C is a key
    {SIGTSTP, OnSuspend},      // likewise: Ctrl-Z comes as a key and stops the program
    {SIGWINCH, OnResize},      {SIGSEGV, OnCrash},       {SIGBUS, OnCrash},
    {SIGFPE, OnCrash},         {SIGILL, OnCrash},        {SIGABRT, OnCrash},
};
std::array<struct sigaction, std::size(kHandledSignals)> gPreviousActions;

bool QuerySize(int fd, int& rows, int& cols) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
    return true;
  }
  rows = TerminfoNumber("lines");
  cols = TerminfoNumber("cols");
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
  result.status = Terminal::OpenStatus::kRefused;
  result.message = std::move(message);
  return result;
}

}  // namespace

Terminal::OpenResult Terminal::Open(int inFd, int outFd, const char* termName) {
  if (!isatty(inFd) || !isatty(outFd)) return OpenResult{};
  if (gOpen) return Refused("The terminal is already in use.");
  if (!SetUpTerminfo(termName, outFd)) return Refused("The terminal type is unknown (see TERM).");
  int rows = 0;
  int cols = 0;
  if (!QuerySize(outFd, rows, cols) || rows < kMinRows || cols < kMinColumns) {
    return Refused(std::string(kSizeNotice));
  }
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) return Refused("The terminal's modes cannot be read.");
  std::unique_ptr<Terminal> terminal(new Terminal(inFd, outFd, saved, rows, cols, LocaleIsUtf8()));
  if (terminal->caps_.cup.empty()) {
    terminal->Restore();
    return Refused("The terminal cannot move its cursor.");
  }
  OpenResult result;
  result.status = OpenStatus::kOpened;
  result.terminal = std::move(terminal);
  return result;
}

Terminal::Terminal(int inFd, int outFd, const termios& saved, int rows, int cols, bool utf8)
    : inFd_(inFd),
      outFd_(outFd),
      saved_(saved),
      startRows_(rows),
      rows_(rows),
      cols_(cols),
      utf8_(utf8),
      escPause_(EscPauseFromEnvironment()) {
  gOpen = true;
  caps_ = LoadTerminalCaps();
  if (!caps_.ss.empty()) caps_.se = kUsersCursorShape;
  smcup_ = TerminfoString("smcup");
  rmcup_ = TerminfoString("rmcup");
  if (smcup_.empty() || rmcup_.empty()) smcup_ = rmcup_ = "";
  pasteOn_ = StringOr("BE", kPasteOn);
  pasteOff_ = StringOr("BD", kPasteOff);
  bell_ = StringOr("bel", "\a");
  presenter_ = std::make_unique<Presenter>(
      caps_, utf8_, [this](std::string_view bytes) { Write(bytes); }, rows, cols);

  if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  KeyDecoder decoder;
  decoder.AddTerminfoKeys([](const char* name) { return TerminfoString(name); });
  decoder.Settings().utf8 = utf8_;
  TerminalKeys::Hooks hooks;
  hooks.checkSignals = [this] { return CheckSignals(); };
  hooks.keyboardProtocolReply = [this](int flags) { return OnKeyboardProtocolReply(flags); };
  hooks.suspend = [this] { Suspend(); };
  keys_ = std::make_unique<TerminalKeys>(inFd_, wakePipe_[0], std::move(decoder), std::move(hooks),
                                         escPause_);

  gCrash.saved = saved_;
  gCrash.inFd = inFd_;
  gCrash.outFd = outFd_;
  InstallSignalHandlers();
  const termios raw = RawMode(saved_);
  tcsetattr(inFd_, TCSADRAIN, &raw);
  Write(caps_.smkx);
  UpdateCrashRestore();
}

Terminal::~Terminal() { Restore(); }

void Terminal::InstallSignalHandlers() {
  ClearStopRequest();
  gResized = 0;
  gSuspended = 0;
  gWakeFd = wakePipe_[1];
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = kHandledSignals[i].handler;
    sigaction(kHandledSignals[i].number, &action, &gPreviousActions[i]);
  }
}

void Terminal::RestoreSignalHandlers() {
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i].number, &gPreviousActions[i], nullptr);
  }
  gWakeFd = -1;
}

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
      out += Cp437ToDisplay(text.substr(start, end == std::string_view::npos ? end : end - start),
                            utf8_);
      if (end == std::string_view::npos) break;
      out += "\r\n";
      start = end + 1;
    }
    Write(out);
  };
}

std::string Terminal::TakeScreenBytes() const { return smcup_ + pasteOn_; }

void Terminal::Present(const Screen& screen) {
  if (restored_ || !screen.Drawing()) return;
  if (!onScreen_) {
    // The user's screen, history and scrollback stay as they are.
    onScreen_ = true;
    Write(TakeScreenBytes());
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
  if (presenter_->Drawn() && !keyboardQueried_) {
    // Asked only once the program draws: the answer comes with the keys.
    Write(kKeyboardQuery);
    keyboardQueried_ = true;
  }
  UpdateCrashRestore();
}

void Terminal::ShowSizeNotice() {
  if (noticeShown_) return;
  noticeShown_ = true;
  // Whatever the terminal showed is gone from the presenter's record: the
  // next frame draws everything.
  presenter_->Invalidate();
  Write(caps_.sgr0 + caps_.clear +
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
  if (gSuspended) {
    gSuspended = 0;
    Suspend();
  }
  if (!gResized) return false;
  gResized = 0;
  int rows = 0;
  int cols = 0;
  if (QuerySize(outFd_, rows, cols)) {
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
  Write(RestoreBytes());
  tcsetattr(inFd_, TCSADRAIN, &saved_);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &ours, nullptr);
  const termios raw = RawMode(saved_);
  tcsetattr(inFd_, TCSADRAIN, &raw);
  Write(caps_.smkx);
  if (kittyPushed_) Write(kKeyboardPush);
  if (onScreen_) Write(TakeScreenBytes());
  gResized = 1;  // the size may have changed too: settled with the redraw
}

std::string Terminal::RestoreBytes() const {
  std::string out;
  if (kittyPushed_) out += kKeyboardPop;
  out += caps_.rmkx;
  if (onScreen_) out += pasteOff_;
  out += presenter_->EndingBytes();
  if (onScreen_) out += rmcup_;
  return out;
}

void Terminal::UpdateCrashRestore() const {
  const std::string bytes = RestoreBytes();
  const int next = gCrash.current.load() == 0 ? 1 : 0;
  const std::size_t length = std::min(bytes.size(), gCrash.bytes[next].size());
  std::memcpy(gCrash.bytes[next].data(), bytes.data(), length);
  gCrash.length[next] = length;
  gCrash.current.store(next);
}

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  Write(RestoreBytes());
  tcsetattr(inFd_, TCSADRAIN, &saved_);
  gCrash.current.store(-1);
  gCrash.inFd = -1;
  gCrash.outFd = -1;
  RestoreSignalHandlers();
  for (int& fd : wakePipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  gOpen = false;
}

void Terminal::End(const Screen& screen) {
  if (restored_) return;
  if (onScreen_ && rmcup_.empty()) {
    // Drawn on the user's own screen: what the ending drew there stays.
    Present(screen);
    Restore();
    return;
  }
  Restore();
  Write(InlineText(screen.EndingLines(), caps_, utf8_, screen.Blinking(), screen.StartAttr()));
}

}  // namespace notix
