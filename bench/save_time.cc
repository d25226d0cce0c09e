// The time of one F10: a whole run of NOTIX, as the program makes it, on a
// pseudo-terminal over a real directory. A letter is typed into the first
// row's description, then F10; the time is taken from F10 typed to the end
// of the run (the save, the last frame and the terminal's restoring).
//
//   notix_bench_save directory [notix arguments...]
//
// Prints the milliseconds. The description file is whatever the directory
// holds: run it where there is none to time F10 creating it.

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos/dos_posix.h"
#include "driver/run.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "term/terminal.h"

namespace {

using namespace notix;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr const char* kF10 = "\x1b[21~";

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads all that is written to the terminal, and answers the device
// attributes query as a terminal would, so that the end of the run waits
// for no answer that never comes.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    constexpr std::string_view kQuery = "\x1b[c";
    constexpr std::string_view kAnswer = "\x1b[?62;22c";
    std::vector<char> buffer(1 << 16);
    while (!stop_) {
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      const ssize_t got = read(fd_, buffer.data(), buffer.size());
      if (got < 0) return;
      if (std::string_view(buffer.data(), static_cast<std::size_t>(got)).find(kQuery) !=
              std::string_view::npos &&
          write(fd_, kAnswer.data(), kAnswer.size()) < 0) {
        return;
      }
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: notix_bench_save directory [notix arguments...]\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  PosixDosSetup setup = SetUpPosixDosFromEnvironment(NameEncoding::kBytes);
  if (!setup.Dos) {
    std::fprintf(stderr, "notix_bench_save: %s\n", setup.Error.c_str());
    return 1;
  }
  int master = -1;
  int slave = -1;
  winsize size{kRows, kColumns, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  Drain drain(master);
  Terminal::OpenResult opened = Terminal::Open(slave, slave, "xterm-256color");
  if (opened.Status != Terminal::OpenStatus::kOpened) {
    std::fprintf(stderr, "notix_bench_save: %s\n", opened.Message.c_str());
    return 1;
  }
  Terminal& terminal = *opened.Terminal;
  const std::vector<std::string> keys = {"x", kF10};
  std::size_t typed = 0;
  double f10Typed = 0;
  Screen screen(terminal.Rows(), 0x07);
  screen.AllowDrawing(true);
  screen.SetPlainSink(terminal.PlainSink());
  Keyboard keyboard(terminal.Keys());
  keyboard.SetBeforeWait([&] {
    terminal.Present(screen);
    if (typed >= keys.size()) return;
    const std::string& key = keys[typed++];
    if (typed == keys.size()) f10Typed = WallMs();
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) std::abort();
  });
  Facilities facilities{.Dos = *setup.Dos,
                        .Screen = screen,
                        .Keyboard = &keyboard,
                        .Utf8 = terminal.Utf8(),
                        .CleanUp = [&] { terminal.End(screen); }};
  const int code = RunNotix(args, facilities);
  const double ended = WallMs();
  if (code != 0 || typed != keys.size()) {
    std::fprintf(stderr, "notix_bench_save: the run ended with code %d after %zu of %zu keys\n",
                 code, typed, keys.size());
    return 1;
  }
  std::printf("%.3f\n", ended - f10Typed);
  opened.Terminal.reset();
  close(slave);
  close(master);
  return 0;
}
