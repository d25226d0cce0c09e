#include "term/terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "ending/run_ending.h"
#include "kit/key_codes.h"
#include "support/pty_output.h"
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
    output_.emplace(master_);
  }
  ~Pty() {
    output_.reset();
    close(master_);
    close(slave_);
  }

  int Slave() const { return slave_; }
  const termios& InitialModes() const { return initial_; }

  // The terminal takes another size and, as a terminal emulator does,
  // signals it to the process.
  void Resize(unsigned short rows, unsigned short cols) const {
    winsize size{rows, cols, 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH);
  }

  void Type(std::string_view bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string Output() { return output_->Output(); }

  // True once the output holds `text` (after `from`).
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    return output_->WaitForOutput(text, from);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
  std::optional<PtyOutput> output_;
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
  EXPECT_EQ(result.Status, Terminal::OpenStatus::kOpened) << result.Message;
  return std::move(result.Terminal);
}

Screen DrawnScreen(Terminal& terminal) {
  Screen screen(terminal.Rows(), 0x07);
  screen.SetPlainSink(terminal.PlainSink());
  screen.AllowDrawing(true);
  return screen;
}

// The program's first frame: "list" at row 3, column 5 of a cleared screen.
void PresentList(Terminal& terminal, Screen& screen) {
  screen.ClearWindow();
  screen.WriteAt(3, 5, "list", 0x07);
  terminal.Present(screen);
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
  EXPECT_EQ(keys.WaitKey().Code, kKeyUp);
  pty.Type("a\x1b[3;2~\x03");  // Ctrl-C is a key
  EXPECT_EQ(keys.WaitKey().Code, 0x1E61);
  EXPECT_EQ(keys.WaitKey().Code, kKeyShiftDel);
  EXPECT_EQ(keys.WaitKey().Code, kKeyCtrlC);
  pty.Type("\x1b");
  EXPECT_EQ(keys.WaitKey().Code, kKeyEsc);
  EXPECT_FALSE(keys.PollKey().has_value());

  // The keyboard protocol query went out with the first drawing; an
  // answer turns the protocol on, and the keypad reports NumLock.
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?u"));
  pty.Type("\x1b[?0u\x1b[57399;129u");
  KeyEvent pad = keys.WaitKey();
  EXPECT_EQ(pad.Code, kKeyPad0);
  EXPECT_TRUE(pad.NumLock);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[>1u"));
  pty.Type("x");
  KeyEvent typed = keys.WaitKey();
  EXPECT_EQ(typed.Code, 0x2D78);
  EXPECT_TRUE(typed.NumLock) << "the state last reported";

  const std::size_t before = pty.Output().size();
  terminal->Restore();
  terminal->Restore();  // once is enough
  ExpectSameModes(pty.InitialModes(), pty.Slave());
  EXPECT_TRUE(pty.WaitForOutput("\x1b[<u", before));
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1l", before));  // keypad transmit off

  // Replayed: the drawing went to the alternate screen, with bracketed
  // paste on; at the end the user's screen is back as it was, the cursor
  // below the plain line, and the modes are off again.
  replay::ReplayTerminal replay(25, 80);
  const std::string out = pty.Output();
  const std::size_t drawn = out.find("Hello");
  ASSERT_NE(drawn, std::string::npos);
  replay.Feed(out.substr(0, drawn));
  EXPECT_TRUE(replay.AlternateScreen());
  EXPECT_TRUE(replay.BracketedPaste());
  replay.Feed(out.substr(drawn));
  EXPECT_TRUE(replay.Errors().empty()) << replay.Errors()[0];
  EXPECT_FALSE(replay.AlternateScreen());
  EXPECT_FALSE(replay.BracketedPaste());
  EXPECT_EQ(replay.At(1, 1).Ch, U'p');
  EXPECT_EQ(replay.At(1, 10).Ch, U'e');
  EXPECT_EQ(replay.CursorRow(), 2);
  EXPECT_EQ(replay.CursorCol(), 1);
  EXPECT_EQ(replay.CursorStyle(), 0) << "the user's own cursor shape";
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
      EXPECT_EQ(ending.Number(), 128 + sig);
      EXPECT_EQ(ending.Signal, sig);
    }
    terminal->Restore();
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previous.sa_handler) << "signal " << sig;
    ExpectSameModes(pty.InitialModes(), pty.Slave());
  }
}

TEST(TerminalTest, ResizeComesAsAKeyAndTheNextFrameRedrawsEverything) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  PresentList(*terminal, screen);
  std::vector<std::pair<int, int>> sizes;
  terminal->SetResizeHook([&](int rows, int cols) { sizes.emplace_back(rows, cols); });
  const std::size_t before = pty.Output().size();
  pty.Resize(30, 100);
  pty.Type("z");
  EXPECT_EQ(terminal->Keys().WaitKey().Kind, KeyEventKind::kResize);
  EXPECT_EQ(terminal->Keys().WaitKey().Code, 0x2C7A);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{30, 100}}));
  EXPECT_EQ(terminal->CurrentRows(), 30);
  EXPECT_EQ(terminal->CurrentColumns(), 100);
  EXPECT_EQ(terminal->Rows(), 25) << "the row count at start";
  terminal->Present(screen);
  EXPECT_TRUE(pty.WaitForOutput("\x1b[H\x1b[2J", before)) << "a full redraw";
  EXPECT_TRUE(pty.WaitForOutput("list", before));
}

TEST(TerminalTest, BelowEightyByTwelveANoticeStandsUntilTheTerminalGrows) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  PresentList(*terminal, screen);
  auto resize = [&](unsigned short rows, unsigned short cols) {
    pty.Resize(rows, cols);
    EXPECT_EQ(terminal->Keys().WaitKey().Kind, KeyEventKind::kResize);
    terminal->Present(screen);
  };
  std::size_t mark = pty.Output().size();
  resize(10, 70);
  EXPECT_TRUE(pty.WaitForOutput("The terminal must have at least 80 columns and 12 rows.", mark));
  screen.WriteAt(4, 5, "typed", 0x07);  // the run goes on meanwhile
  terminal->Present(screen);
  mark = pty.Output().size();
  resize(25, 80);
  EXPECT_TRUE(pty.WaitForOutput("typed", mark));
  replay::ReplayTerminal replay(25, 80);
  replay.Feed(pty.Output().substr(mark));
  EXPECT_EQ(replay.At(3, 5).Ch, U'l') << "the whole screen again";
  EXPECT_EQ(replay.At(4, 5).Ch, U't');
}

TEST(TerminalTest, BellsAndRedrawRequestsOfTheScreenReachTheTerminal) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  PresentList(*terminal, screen);
  ASSERT_TRUE(pty.WaitForOutput("list"));
  std::size_t mark = pty.Output().size();
  screen.Bell();
  terminal->Present(screen);
  ASSERT_TRUE(pty.WaitForOutput("\a", mark));
  terminal->Present(screen);  // rung once
  screen.RequestRedraw();
  terminal->Present(screen);
  ASSERT_TRUE(pty.WaitForOutput("list", mark));
  std::string out = pty.Output().substr(mark);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1) << out;
  EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos) << "the whole screen drawn again";
}

TEST(TerminalTest, EscDelaySetsTheLoneEscPause) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {{nullptr, 100}, {"300", 300}, {"0", 0}, {"abc", 100}, {"-5", 100}, {"25ms", 100}};
  for (const auto& c : cases) {
    if (c.value) {
      setenv("ESCDELAY", c.value, 1);
    } else {
      unsetenv("ESCDELAY");
    }
    Pty pty(25, 80);
    std::unique_ptr<Terminal> terminal = OpenOn(pty);
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->EscPause().count(), c.ms) << (c.value ? c.value : "unset");
  }
  unsetenv("ESCDELAY");
}

TEST(TerminalTest, ADownSplitOverASlowLinkIsStillDown) {
  setenv("ESCDELAY", "300", 1);
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  unsetenv("ESCDELAY");
  ASSERT_TRUE(terminal);
  std::thread slowLink([&] {
    for (const char* piece : {"\x1b", "[", "B"}) {
      pty.Type(piece);
      std::this_thread::sleep_for(50ms);
    }
  });
  EXPECT_EQ(terminal->Keys().WaitKey().Code, kKeyDown);
  slowLink.join();
}

// The keys a slow link delivers: `pieces` written to a pipe `gap` apart,
// then z, well after everything else, to end the test. The keys read up to
// z, the bells rung for late bytes, and how many keys came as Esc and a
// key (KeyEvent::AfterEsc), with `escEndsRun` as the program says.
struct SlowLinkResult {
  std::vector<KeyCode> keys;
  int bells = 0;
  int escPrefixed = 0;
};
SlowLinkResult KeysOverASlowLink(const std::vector<std::string>& pieces,
                                 std::chrono::milliseconds gap, bool escEndsRun) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  SlowLinkResult result;
  TerminalKeys::Hooks hooks;
  hooks.LateTailDropped = [&] { ++result.bells; };
  TerminalKeys keys(fds[0], -1, KeyDecoder(), hooks, 50ms);
  keys.SetEscEndsRun(escEndsRun);
  std::thread link([&] {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(gap);
      EXPECT_EQ(write(fds[1], pieces[i].data(), pieces[i].size()),
                static_cast<ssize_t>(pieces[i].size()));
    }
    std::this_thread::sleep_for(TerminalKeys::kSlowLinkPause + 200ms);
    EXPECT_EQ(write(fds[1], "z", 1), 1);
  });
  for (KeyEvent key; (key = keys.WaitKey()).Code != 0x2C7A;) {
    result.keys.push_back(key.Code);
    if (key.AfterEsc) ++result.escPrefixed;
  }
  link.join();
  close(fds[0]);
  close(fds[1]);
  return result;
}

// With ESCDELAY at 50 ms, a Down split 150 ms apart after its first or
// second byte.
TEST(TerminalKeysTest, ASplitKeyNeitherEndsTheRunNorIsTyped) {
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    bool escEndsRun;
    std::vector<KeyCode> keys;
    int bells;
    int escPrefixed = 0;
  } cases[] = {
      // Where Esc would end the run, it waits a further moment: Down.
      {"Esc | [B, Esc ends the run", {"\x1b", "[B"}, true, {kKeyDown}, 0},
      {"Esc [ | B, Esc ends the run", {"\x1b[", "B"}, true, {kKeyDown}, 0},
      // Elsewhere the pause cuts a lone Esc short, and the rest is dropped
      // with the bell; keys after it are keys again.
      {"Esc | [B, Esc closes the editor", {"\x1b", "[B", "x"}, false, {kKeyEsc, 0x2D78}, 1},
      // A sequence begun past its Esc waits as long wherever it comes.
      {"Esc [ | B, Esc closes the editor", {"\x1b[", "B"}, false, {kKeyDown}, 0},
      // Esc, then a key that continues no sequence: two keys, not Alt.
      {"Esc | x, Esc ends the run", {"\x1b", "x"}, true, {kKeyEsc, 0x2D78}, 0},
      {"Esc | Down, Esc ends the run", {"\x1b", "\x1b[B"}, true, {kKeyEsc, kKeyDown}, 0},
      // Esc and Down at once: the reader of the keys tells Alt-Down from
      // the two keys. A sequence cut short is neither.
      {"Esc Down", {"\x1b\x1b[B"}, false, {kKeyAltDown}, 0, 1},
      {"Esc [ cut short", {"\x1b["}, false, {0x1A00}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SlowLinkResult result = KeysOverASlowLink(c.pieces, 150ms, c.escEndsRun);
    EXPECT_EQ(result.keys, c.keys);
    EXPECT_EQ(result.bells, c.bells);
    EXPECT_EQ(result.escPrefixed, c.escPrefixed);
  }
  // Past the further moment too, the Esc is an Esc; its late rest is
  // dropped all the same.
  const SlowLinkResult late = KeysOverASlowLink({"\x1b", "[B"}, 500ms, true);
  EXPECT_EQ(late.keys, std::vector<KeyCode>{kKeyEsc});
  EXPECT_EQ(late.bells, 1);
  const SlowLinkResult lateBegun = KeysOverASlowLink({"\x1b[", "B"}, 500ms, false);
  EXPECT_EQ(lateBegun.keys, std::vector<KeyCode>{0x1A00}) << "nothing typed";
  EXPECT_EQ(lateBegun.bells, 1);
}

TEST(TerminalKeysTest, AnswersOnTheirWayAreReadAndKeysKept) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int style = -1;
  TerminalKeys::Hooks hooks;
  hooks.CursorStyleReply = [&](int s) { style = s; };
  TerminalKeys keys(fds[0], -1, KeyDecoder(), hooks);
  std::thread terminal([&] {
    std::this_thread::sleep_for(100ms);
    const std::string_view answers = "a\x1bP1$r4 q\x1b\\\x1b[?6cb";
    ASSERT_EQ(write(fds[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  });
  EXPECT_TRUE(keys.AwaitDeviceAttributes(2s));
  terminal.join();
  EXPECT_EQ(style, 4);
  EXPECT_EQ(keys.WaitKey().Code, 0x1E61);
  EXPECT_EQ(keys.WaitKey().Code, 0x3062);
  // A terminal that never answers holds the end up only so long.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(keys.AwaitDeviceAttributes(100ms));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 1s);
  close(fds[0]);
  close(fds[1]);
}

// st takes the keyboard protocol query for "restore the cursor": asked
// before the first frame, which places all it draws, it moves nothing the
// frames draw.
TEST(TerminalTest, QueriesGoOutBeforeTheFirstFrameAndDisturbNothing) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  screen.SetCursorShape(CursorShape::kInsert);
  PresentList(*terminal, screen);
  screen.WriteAt(4, 40, "typed", 0x70);
  screen.MoveCursor(4, 45);
  terminal->Present(screen);
  ASSERT_TRUE(pty.WaitForOutput("typed"));
  const std::string out = pty.Output();
  const std::size_t firstClear = out.find("\x1b[H\x1b[2J");
  ASSERT_NE(firstClear, std::string::npos);
  const std::size_t answersEnd = out.find("\x1b[c");
  EXPECT_LT(out.find("\x1b[?1049h"), out.find("\x1bP$q q\x1b\\"));
  EXPECT_LT(out.find("\x1bP$q q\x1b\\"), out.find("\x1b[?u"));
  EXPECT_LT(out.find("\x1b[?u"), answersEnd);
  EXPECT_LT(answersEnd, firstClear);

  replay::ReplayTerminal st(25, 80);
  st.RestoreCursorOnKeyboardQuery();
  st.Feed("\x1b[20;7H");  // the user's prompt
  st.Feed(out);
  ASSERT_TRUE(st.Errors().empty()) << st.Errors()[0];
  EXPECT_EQ(st.Queries().size(), 3u);
  EXPECT_EQ(st.At(3, 5).Ch, U'l');
  EXPECT_EQ(st.At(4, 40).Ch, U't');
  EXPECT_TRUE(st.At(4, 40).Reverse);
  EXPECT_EQ(st.CursorRow(), 4);
  EXPECT_EQ(st.CursorCol(), 45);
  EXPECT_EQ(st.CursorStyle(), 1);
}

// Where the terminal tells the user's cursor style, the end gives back
// exactly that; answers still on their way are read first, so that none
// reaches the shell.
TEST(TerminalTest, TheUsersOwnCursorStyleComesBack) {
  Pty pty(25, 80);
  std::unique_ptr<Terminal> terminal = OpenOn(pty);
  ASSERT_TRUE(terminal);
  Screen screen = DrawnScreen(*terminal);
  screen.SetCursorShape(CursorShape::kInsert);
  PresentList(*terminal, screen);
  ASSERT_TRUE(pty.WaitForOutput("list"));
  std::thread answers([&] {
    std::this_thread::sleep_for(100ms);
    pty.Type("\x1bP1$r4 q\x1b\\\x1b[?64;1;2c");
  });
  const std::size_t before = pty.Output().size();
  terminal->Restore();
  answers.join();
  ASSERT_TRUE(pty.WaitForOutput("\x1b[?1049l", before));
  const std::string ending = pty.Output().substr(before);
  EXPECT_NE(ending.find("\x1b[4 q"), std::string::npos) << "the user's steady underline";
  EXPECT_EQ(ending.find("\x1b[0 q"), std::string::npos);
  pollfd in{pty.Slave(), POLLIN, 0};
  EXPECT_EQ(poll(&in, 1, 50), 0) << "the answers were read";
}

TEST(TerminalTest, ASmallTerminalStartsWithTheNotice) {
  for (auto [rows, cols] : {std::pair{11, 80}, {25, 79}}) {
    Pty pty(rows, cols);
    std::unique_ptr<Terminal> terminal = OpenOn(pty);
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(terminal->TooSmall());
    EXPECT_EQ(terminal->Rows(), std::max(rows, 12)) << "a screen the list can lay out";
    Screen screen = DrawnScreen(*terminal);
    PresentList(*terminal, screen);
    EXPECT_TRUE(pty.WaitForOutput("The terminal must have at least 80 columns and 12 rows."));
    EXPECT_EQ(pty.Output().find("list"), std::string::npos) << "nothing of the screen";
    terminal->Restore();
    ExpectSameModes(pty.InitialModes(), pty.Slave());
  }
}

TEST(TerminalTest, NoTerminalWithoutTtys) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(Terminal::Open(fds[0], fds[1], "xterm-256color").Status,
            Terminal::OpenStatus::kNotATerminal);
  Pty pty(25, 80);
  EXPECT_EQ(Terminal::Open(pty.Slave(), fds[1], "xterm-256color").Status,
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
    EXPECT_EQ(ending.Number(), 128 + SIGHUP);
    EXPECT_EQ(ending.Signal, SIGHUP);
  }
  close(fds[0]);
}

TEST(TerminalTest, APasteIsOneKeyWithItsTextWhateverTheReadsItComesIn) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeys keys(fds[0], -1, KeyDecoder(), {});
  std::thread terminal([&] {
    // The end marker split between two reads.
    for (std::string_view piece : {"\x1b[200~alpha\rbe", "ta\rgam\x1b[20", "1~x"}) {
      ASSERT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(20ms);
    }
  });
  KeyEvent paste = keys.WaitKey();
  EXPECT_EQ(paste.Kind, KeyEventKind::kPaste);
  EXPECT_EQ(paste.Paste.Text, "alpha beta gam");
  EXPECT_FALSE(paste.Paste.Lost);
  EXPECT_EQ(keys.WaitKey().Code, 0x2D78);  // typed after the paste: a key again
  terminal.join();
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalTest, CrashRestoresTheTerminal) {
  Pty pty(25, 80);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
    if (result.Status != Terminal::OpenStatus::kOpened) _exit(3);
    Screen screen(25, 0x07);
    screen.AllowDrawing(true);
    screen.ClearWindow();
    screen.WriteAt(4, 1, "crash", 0x4F);
    screen.SetCursorShape(CursorShape::kInsert);
    result.Terminal->Present(screen);
    abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  ExpectSameModes(pty.InitialModes(), pty.Slave());
  ASSERT_TRUE(pty.WaitForOutput("crash"));
  const std::size_t drawn = pty.Output().find("crash");
  EXPECT_TRUE(pty.WaitForOutput("\x1b[0 q", drawn)) << "the user's cursor shape";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?2004l", drawn)) << "bracketed paste off";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?1049l", drawn)) << "the user's screen";
  EXPECT_TRUE(pty.WaitForOutput("\x1b[?25h", drawn)) << "cursor visible";
  replay::ReplayTerminal replay(25, 80);
  replay.Feed(pty.Output());
  EXPECT_FALSE(replay.AlternateScreen());
  EXPECT_EQ(replay.AlternateRowsScrolledOff(), 0);
}

// Stopped by SIGTSTP from outside, or by Ctrl-Z typed: the terminal goes
// back to the shell as it was, and the whole screen comes back when the
// program is continued.
TEST(TerminalTest, StoppedItGivesTheTerminalBackAndRedrawsWhenContinued) {
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "Ctrl-Z typed" : "SIGTSTP from outside");
    Pty pty(25, 80);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A process group of its own, with its parent outside it in the same
      // session: a group the kernel may stop (it leaves the stop signals of
      // an orphaned group undelivered).
      setpgid(0, 0);
      Terminal::OpenResult result = Terminal::Open(pty.Slave(), pty.Slave(), "xterm-256color");
      if (result.Status != Terminal::OpenStatus::kOpened) _exit(3);
      Terminal& terminal = *result.Terminal;
      Screen screen(25, 0x07);
      screen.AllowDrawing(true);
      screen.ClearWindow();
      screen.WriteAt(4, 1, "standing", 0x1F);
      terminal.Present(screen);
      for (;;) {
        const KeyEvent event = terminal.Keys().WaitKey();
        const KeyCode key = event.Code;
        if (event.Kind == KeyEventKind::kResize)
          terminal.Present(screen);      // continued: everything again
        if (key == kKeyCtrlZ) _exit(4);  // Ctrl-Z must not be a key
        if (CharCode(key) == 'q') {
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
    const std::size_t drawn = pty.Output().size();
    if (typed) {
      pty.Type("\x1a");
    } else {
      ASSERT_EQ(kill(child, SIGTSTP), 0);
    }
    int status = 0;
    ASSERT_TRUE(waitFor(WUNTRACED, status)) << "the child did not stop";
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    ExpectSameModes(pty.InitialModes(), pty.Slave());  // the shell gets its terminal back
    EXPECT_TRUE(pty.WaitForOutput("\x1b[?1049l", drawn)) << "the shell's own screen";

    const std::size_t stopped = pty.Output().size();
    ASSERT_EQ(kill(child, SIGCONT), 0);
    EXPECT_TRUE(pty.WaitForOutput("\x1b[?1049h", stopped));
    EXPECT_TRUE(pty.WaitForOutput("standing", stopped)) << "the whole screen again";
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    pty.Type("q");
    ASSERT_TRUE(waitFor(0, status)) << "the child did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ExpectSameModes(pty.InitialModes(), pty.Slave());
  }
}

}  // namespace
}  // namespace notix
