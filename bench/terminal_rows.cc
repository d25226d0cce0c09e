// CPU time of one Down, and of the end of the run, in a terminal of many
// rows. A whole run of NOTIX, as the program makes it, on a pseudo-terminal
// of the given size over a real directory: the keys are typed into the
// terminal one at a time, each once the previous frame is shown, and a
// thread reads everything NOTIX writes.
//
//   notix_bench_rows ROWS DOWNS directory [notix arguments...]
//
// Prints the terminal's size, the mean and the highest CPU time of the
// main thread per Down (from the key typed to its frame shown), and the
// CPU and wall time of the end of the run (the last frame and the
// terminal's restoring).

#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_posix.h"
#include "driver/run.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "term/terminal.h"

namespace {

using namespace notix;

constexpr int kColumns = 80;
constexpr const char* kDown = "\x1b[B";
constexpr const char* kEsc = "\x1b";

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads all that is written to the terminal, as a terminal would.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  void Run() {
    std::vector<char> buffer(1 << 16);
    while (!stop_) {
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      const ssize_t n = read(fd_, buffer.data(), buffer.size());
      if (n > 0) bytes_ += static_cast<std::size_t>(n);
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: notix_bench_rows ROWS DOWNS directory [notix arguments...]\n");
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  const int downs = std::atoi(argv[2]);
  if (chdir(argv[3]) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  const std::vector<std::string> args(argv + 4, argv + argc);
  PosixDosSetup setup = SetUpPosixDosFromEnvironment(NameEncoding::kBytes);
  if (!setup.Dos) {
    std::fprintf(stderr, "notix_bench_rows: %s\n", setup.Error.c_str());
    return 1;
  }

  int master = -1;
  int slave = -1;
  winsize size{static_cast<unsigned short>(rows), kColumns, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  Drain drain(master);
  Terminal::OpenResult opened = Terminal::Open(slave, slave, "xterm-256color");
  if (opened.Status != Terminal::OpenStatus::kOpened) {
    std::fprintf(stderr, "notix_bench_rows: %s\n", opened.Message.c_str());
    return 1;
  }
  Terminal& terminal = *opened.Terminal;

  // The keys: the Downs (which leave the first description), then Esc.
  std::vector<std::string> keys(static_cast<std::size_t>(downs), kDown);
  keys.push_back(kEsc);
  std::size_t typed = 0;
  double keyCpu = 0;
  std::vector<double> downCpu;
  auto typeNext = [&] {
    if (typed >= keys.size()) return;
    keyCpu = ThreadCpuMs();
    const std::string& key = keys[typed++];
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) std::abort();
  };

  Screen screen(terminal.Rows(), 0x07);
  screen.AllowDrawing(true);
  screen.SetPlainSink(terminal.PlainSink());
  Keyboard keyboard(terminal.Keys());
  keyboard.SetBeforeWait([&] {
    terminal.Present(screen);
    if (typed >= 1 && typed <= static_cast<std::size_t>(downs)) {
      downCpu.push_back(ThreadCpuMs() - keyCpu);
    }
    typeNext();
  });
  terminal.SetResizeHook([&](int rows, int cols) {
    screen.Resize(rows >= Terminal::kMinRows ? rows : screen.Rows(), cols);
  });
  double endCpu = 0;
  double endWall = 0;
  Facilities facilities{.Dos = *setup.Dos,
                        .Screen = screen,
                        .Keyboard = &keyboard,
                        .Utf8 = terminal.Utf8(),
                        .CleanUp = [&] {
                          const double cpu = ThreadCpuMs();
                          const double wall = WallMs();
                          terminal.End(screen);
                          endCpu = ThreadCpuMs() - cpu;
                          endWall = WallMs() - wall;
                        }};
  const int code = RunNotix(args, facilities);
  if (code != 0 || typed != keys.size() || downCpu.size() != static_cast<std::size_t>(downs)) {
    std::fprintf(stderr, "notix_bench_rows: the run ended with code %d after %zu of %zu keys\n",
                 code, typed, keys.size());
    return 1;
  }
  double total = 0;
  for (double ms : downCpu) total += ms;
  std::printf(
      "%d rows: one Down %.3f ms of CPU (highest of %d: %.3f ms); end of the run %.3f ms "
      "of CPU, %.3f ms wall; %zu bytes written\n",
      rows, total / downs, downs, *std::max_element(downCpu.begin(), downCpu.end()), endCpu,
      endWall, drain.Bytes());
  opened.Terminal.reset();
  close(slave);
  close(master);
  return 0;
}
