// Two commands timed side by side: run after run in turn (A B, then B A,
// so that neither always goes first), on a machine whose load changes
// from one moment to the next. Each command is started directly (no
// shell), its output thrown away; a set-up command may run, untimed,
// before each run of either.
//
//   notix_bench_paired_runs [--runs N] [--warmup N] [--before-a SH] [--before-b SH]
//                           -- A ARGS... -- B ARGS...
//
// Prints one line of milliseconds and a ratio: the median wall time of A
// and of B, the median of the ratios A/B of the pairs, and the median CPU
// time (user and system) of A and of B.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Timing {
  double WallMs = 0;
  double CpuMs = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Ms(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
}

// Runs `argv` with its output to /dev/null; exits when it cannot start.
Timing Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = NowMs();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "notix_bench_paired_runs: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = NowMs() - start;
  posix_spawn_file_actions_destroy(&actions);
  return Timing{wall, Ms(usage.ru_utime) + Ms(usage.ru_stime)};
}

void Prepare(const std::string& shellCommand) {
  if (shellCommand.empty()) return;
  const std::vector<std::string> sh = {"/bin/sh", "-c", shellCommand};
  Run(sh);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  int warmup = 3;
  std::string beforeA;
  std::string beforeB;
  std::vector<std::string> commands[2];
  int part = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (part < 1 && arg == "--") {
      ++part;
    } else if (part >= 0) {
      commands[part].push_back(arg);
    } else if (i + 1 < argc && arg == "--runs") {
      runs = std::atoi(argv[++i]);
    } else if (i + 1 < argc && arg == "--warmup") {
      warmup = std::atoi(argv[++i]);
    } else if (i + 1 < argc && arg == "--before-a") {
      beforeA = argv[++i];
    } else if (i + 1 < argc && arg == "--before-b") {
      beforeB = argv[++i];
    }
  }
  if (commands[0].empty() || commands[1].empty() || runs < 1) {
    std::fprintf(stderr,
                 "usage: notix_bench_paired_runs [--runs N] [--warmup N] [--before-a SH] "
                 "[--before-b SH] -- A ARGS... -- B ARGS...\n");
    return 2;
  }
  const auto runA = [&] {
    Prepare(beforeA);
    return Run(commands[0]);
  };
  const auto runB = [&] {
    Prepare(beforeB);
    return Run(commands[1]);
  };
  for (int i = 0; i < warmup; ++i) {
    runA();
    runB();
  }
  std::vector<double> wallA, wallB, cpuA, cpuB, ratios;
  for (int i = 0; i < runs; ++i) {
    Timing a, b;
    if (i % 2 == 0) {
      a = runA();
      b = runB();
    } else {
      b = runB();
      a = runA();
    }
    wallA.push_back(a.WallMs);
    wallB.push_back(b.WallMs);
    cpuA.push_back(a.CpuMs);
    cpuB.push_back(b.CpuMs);
    ratios.push_back(a.WallMs / b.WallMs);
  }
  std::printf("%.3f %.3f %.3f %.3f %.3f\n", Median(wallA), Median(wallB), Median(ratios),
              Median(cpuA), Median(cpuB));
  return 0;
}
