// The time of one F10: a whole run of NOTIX, as the program makes it, on a
// pseudo-terminal over a real directory. A letter is typed into the first
// row's description, then F10; the time is taken from F10 typed to the end
// of the run (the save, the last frame and the terminal's restoring).
//
//   notix_bench_save directory [notix arguments...]
//
// Prints the milliseconds. The description file is whatever the directory
// holds: run it where there is none to time F10 creating it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "pty_run.h"

namespace {

using namespace notix;

constexpr int kRows = 25;
constexpr const char* kF10 = "\x1b[21~";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: notix_bench_save directory [notix arguments...]\n");
    return 2;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);
  const std::unique_ptr<PosixDos> dos = DosStartedIn("notix_bench_save", argv[1]);
  PtyRun pty("notix_bench_save", kRows, "xterm-256color");
  Terminal& terminal = pty.Terminal();
  const std::vector<std::string> keys = {"x", kF10};
  std::size_t typed = 0;
  double f10Typed = 0;
  Screen& screen = pty.Screen();
  Keyboard& keyboard = pty.Keyboard();
  keyboard.SetBeforeWait([&] {
    terminal.Present(screen);
    if (typed >= keys.size()) return;
    const std::string& key = keys[typed++];
    if (typed == keys.size()) f10Typed = WallMs();
    pty.Type(key);
  });
  Facilities facilities{.Dos = *dos,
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
  return 0;
}
