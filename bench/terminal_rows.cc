// CPU time of one Down, and of the end of the run, in a terminal of many
// rows. A whole run of NOTIX, as the program makes it, on a pseudo-terminal
// of the given size over a real directory: the keys are typed into the
// terminal one at a time, each once the previous frame is shown, and a
// thread reads everything NOTIX writes and answers its query as a terminal
// does (PtyTerminal).
//
//   notix_bench_rows ROWS DOWNS directory [notix arguments...]
//
// Prints the terminal's size, the mean and the highest CPU time of the
// main thread per Down (from the key typed to its frame shown), and the
// CPU and wall time of the end of the run (the last frame and the
// terminal's restoring).

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/run.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "pty_run.h"

namespace {

using namespace notix;

constexpr const char* kDown = "\x1b[B";
constexpr const char* kEsc = "\x1b";

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: notix_bench_rows ROWS DOWNS directory [notix arguments...]\n");
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  const int downs = std::atoi(argv[2]);
  const std::vector<std::string> args(argv + 4, argv + argc);
  const std::unique_ptr<PosixDos> dos = DosStartedIn("notix_bench_rows", argv[3]);
  PtyRun pty("notix_bench_rows", rows, "xterm-256color");
  Terminal& terminal = pty.Terminal();

  // The keys: the Downs (which leave the first description), then Esc.
  std::vector<std::string> keys(static_cast<std::size_t>(downs), kDown);
  keys.push_back(kEsc);
  std::size_t typed = 0;
  double keyCpu = 0;
  std::vector<double> downCpu;
  auto typeNext = [&] {
    if (typed >= keys.size()) return;
    keyCpu = ThreadCpuMs();
    pty.Type(keys[typed++]);
  };

  Screen& screen = pty.Screen();
  Keyboard& keyboard = pty.Keyboard();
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
  Facilities facilities{.Dos = *dos,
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
      endWall, pty.Far().Bytes());
  return 0;
}
