#include "term/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

#include "dos/run_ending.h"
#include "kit/key_codes.h"
#include "term/terminal_replay.h"

namespace notix {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal whose output a thread collects.
class Pty {
 public:
  Pty(int rows, int cols) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
    tcgetattr(slave_, &initial_);
    reader_ = std::thread([this] { Collect(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(master_);
    close(slave_);
  }

  int Slave() const { return slave_; }
  int Master() const { return master_; }
  const termios& InitialModes() const { return initial_; }

  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // True once the output holds `text` (after `from`).
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    for (auto end = std::chrono::steady_clock::now() + 3s;
         std::chrono::steady_clock::now() < end;) {
      std::string out = Output();
      if (out.size() > from && out.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

 private:
  void Collect() {
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

void ExpectSameModes(const termios& before, int fd) {
  termios now{};
  ASSERT_EQ(tcgetattr(fd, &now), 0);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}

std::unique_ptr<Terminal> OpenOn(const Pty& pty) {
  Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
  EXPECT_EQ(result.status, Terminal::OpenStatus::kOpened) << result.message;
  return std::move(result.terminal);
}

Screen DrawnScreen(Terminal& terminal) {
  Screen screen(terminal.Rows(), 0x07);
  screen.SetPlainSink(terminal.PlainSink());
  screen.AllowDrawing(true);
  return screen;
}

TEST(TerminalTest, DrawsReadsKeysAndRestores) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(terminal->Rows(), 25);
  termios raw{};
  tcgetattr(pty.Slave(), &raw);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);

  // Before the first clear: ordinary lines.
  Screen screen = DrawnScreen(*terminal);
  screen.WriteLine("plain line");
  EXPECT_TRUE(pty.WaitForOutput("plain line\r\n"));

  screen.ClearWindow();
  screen.WriteAt(1, 1, "Hello \x18", 0x70);
  terminal->Present(screen);
  EXPECT_TRUE(pty.WaitForOutput(terminal->Utf8() ? "Hello \xe2\x86\x91" : "Hello ^"));

  KeySource& keys = terminal->Keys();
  pty.Type("\x1b[A");
  EXPECT_EQ(keys.WaitKey().code, kKeyUp);
  pty.Type("a\x1b[3;2~\x03\x1a");  // Ctrl-C and Ctrl-Z are keys
  EXPECT_EQ(keys.WaitKey().code, 0x1E61);
  EXPECT_EQ(keys.WaitKey().code, kKeyShiftDel);
  EXPECT_EQ(keys.WaitKey().code, kKeyCtrlC);
  EXPECT_EQ(keys.WaitKey().code, kKeyCtrlZ);
  pty.Type("\x1b");
  EXPECT_EQ(keys.WaitKey().code, kKeyEsc);
  EXPECT_FALSE(keys.PollKey().has_value());

  // The keyboard protocol query went out with the first drawing; an
  // answer turns the protocol on, and the keypad reports NumLock.
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?u"));
  pty.Type("\x1b[?0u\x1b[57399;129u");
  KeyEvent pad = keys.WaitKey();
  EXPECT_EQ(pad.code, kKeyPad0);
  EXPECT_TRUE(pad.numLock);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[>1u"));
  pty.Type("x");
  KeyEvent typed = keys.WaitKey();
  EXPECT_EQ(typed.code, 0x2D78);
  EXPECT_TRUE(typed.numLock) << "the state last reported";

  const std::size_t before = pty.Output().size();
  terminal->Restore();
  terminal->Restore();  // once is enough
  ExpectSameModes(pty.InitialModes(), pty.Slave());
  EXPECT_TRUE(pty.WaitForOutput("\x1b[<u", before));
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1l", before));  // keypad transmit off

  // Replayed, the output shows the drawing, and leaves the cursor below it.
  replay::ReplayTerminal replay(25, 80);
  replay.Feed(pty.Output());
  EXPECT_TRUE(replay.Errors().empty()) << replay.Errors()[0];
  EXPECT_EQ(replay.At(1, 1).ch, U'H');
  EXPECT_EQ(replay.CursorRow(), 2);
  EXPECT_EQ(replay.CursorCol(), 1);
  EXPECT_EQ(replay.KeyboardFlagsPushed(), 0);
}

TEST(TerminalTest, TerminationSignalsEndTheWait) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    Pty pty(25, 80);
    std::unique_ptr<Terminal> terminal = OpenOn(pty);
    ASSERT_TRUE(terminal);
    raise(sig);
    try {
      terminal->Keys().WaitKey();
      ADD_FAILURE() << "no ending for signal " << sig;
    } catch (const RunEnding& ending) {
      EXPECT_EQ(ending.code, 128 + sig);
      EXPECT_EQ(ending.signal, sig);
    }
    terminal->Restore();
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previous.sa_handler) << "signal " << sig;
    ExpectSameModes(pty.InitialModes(), pty.Slave());
  }
}

TEST(TerminalTest, ResizeRedrawsWhileWaiting) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  screen.ClearWindow();
  screen.WriteAt(3, 5, "list", 0x07);
  terminal->Present(screen);
  int redraws = 0;
  terminal->SetRedrawHook([&] {
    ++redraws;
    terminal->Present(screen);
  });
  const std::size_t before = pty.Output().size();
  winsize size{30, 100, 0, 0};
  ASSERT_EQ(ioctl(pty.Master(), TIOCSWINSZ, &size), 0);
  raise(SIGWINCH);
  pty.Type("z");
  EXPECT_EQ(terminal->Keys().WaitKey().code, 0x2C7A);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(terminal->CurrentRows(), 30);
  EXPECT_EQ(terminal->CurrentColumns(), 100);
  EXPECT_EQ(terminal->Rows(), 25) << "the screen keeps its rows";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[H\x1b[2J", before)) << "a full redraw";
  EXPECT_TRUE(pty.WaitForOutput("list", before));
}

TEST(TerminalTest, RefusesASmallTerminal) {
  for (auto [rows, cols] : {std::pair{11, 80}, {25, 79}}) {
    Pty pty(rows, cols);
    Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
    EXPECT_EQ(result.status, Terminal::OpenStatus::kRefused);
    EXPECT_EQ(result.message, "The terminal must have at least 80 columns and 12 rows.");
    EXPECT_FALSE(result.terminal);
    ExpectSameModes(pty.InitialModes(), pty.Slave());
  }
}

TEST(TerminalTest, NoTerminalWithoutTtys) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(Terminal::Open(fds[0], fds[1], "xterm-256color").status,
            Terminal::OpenStatus::kNotATerminal);
  Pty pty(25, 80);
  EXPECT_EQ(Terminal::Open(pty.Slave(), fds[1], "xterm-256color").status,
            Terminal::OpenStatus::kNotATerminal);
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalTest, ClosedInputEndsTheRunAsAHangUp) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  KeyDecoder decoder;
  TerminalKeys keys(fds[0], -1, decoder, {});
  try {
    keys.WaitKey();
    ADD_FAILURE() << "no ending";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.code, 128 + SIGHUP);
    EXPECT_EQ(ending.signal, SIGHUP);
  }
  close(fds[0]);
}

TEST(TerminalTest, CrashRestoresTheTerminal) {
  Pty pty(25, 80);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
    if (result.status != Terminal::OpenStatus::kOpened) _exit(3);
    Screen screen(25, 0x07);
    screen.AllowDrawing(true);
    screen.ClearWindow();
    screen.WriteAt(4, 1, "crash", 0x4F);
    screen.SetCursorShape(CursorShape::kInsert);
    result.terminal->Present(screen);
    abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ExpectSameModes(pty.InitialModes(), pty.Slave());
  ASSERT_TRUE(pty.WaitForOutput("crash"));
  const std::size_t drawn = pty.Output().find("crash");
  EXPECT_TRUE(pty.WaitForOutput("\x1b[2 q", drawn)) << "cursor shape reset";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?25h", drawn)) << "cursor visible";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[5;1H", drawn)) << "cursor below the drawing";
}

}  // namespace
}  // namespace notix

namespace notix {
namespace {

TEST(TerminalTest, StoppedFromOutsideItGivesTheTerminalBackAndRedrawsWhenContinued) {
  Pty pty(25, 80);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, with its parent outside it in the same
    // session: a group the kernel may stop (it leaves the stop signals of an
    // orphaned group undelivered).
    setpgid(0, 0);
    Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
    if (result.status != Terminal::OpenStatus::kOpened) _exit(3);
    Terminal& terminal = *result.terminal;
    Screen screen(25, 0x07);
    screen.AllowDrawing(true);
    screen.ClearWindow();
    screen.WriteAt(4, 1, "standing", 0x1F);
    terminal.SetRedrawHook([&] { terminal.Present(screen); });
    terminal.Present(screen);
    for (;;) {
      if (CharCode(terminal.Keys().WaitKey().code) == 'q') {
        terminal.Restore();
        _exit(0);
      }
    }
  }
  // Never waits for the child without a deadline: a child that does not
  // stop or end is killed and the test fails.
  auto waitFor = [child](int options, int& status) {
    for (auto end = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < end;) {
      if (waitpid(child, &status, options | WNOHANG) == child) return true;
      std::this_thread::sleep_for(5ms);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  };
  ASSERT_TRUE(pty.WaitForOutput("standing"));
  ASSERT_EQ(kill(child, SIGTSTP), 0);
  int status = 0;
  ASSERT_TRUE(waitFor(WUNTRACED, status)) << "the child did not stop";
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  ExpectSameModes(pty.InitialModes(), pty.Slave());  // the shell gets its terminal back

  const std::size_t stopped = pty.Output().size();
  ASSERT_EQ(kill(child, SIGCONT), 0);
  EXPECT_TRUE(pty.WaitForOutput("standing", stopped)) << "the whole screen again";
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  pty.Type("q");
  ASSERT_TRUE(waitFor(0, status)) << "the child did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ExpectSameModes(pty.InitialModes(), pty.Slave());
}

}  // namespace
}  // namespace notix
