#include "term/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "ending/run_ending.h"

namespace notix {
namespace {

// --- What the signal handlers may touch ----------------------------------------

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gSuspended = 0;
volatile sig_atomic_t gWakeFd = -1;

// The restoring a crash handler does: bytes prepared beforehand (two
// buffers, so that one is always whole) and the saved termios.
struct CrashRestore {
  std::array<std::array<char, 1024>, 2> Bytes;
  std::array<std::size_t, 2> Length{};
  std::atomic<int> Current{-1};
  volatile sig_atomic_t InFd = -1;
  volatile sig_atomic_t OutFd = -1;
  termios Saved{};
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
  const int slot = gCrash.Current.load();
  if (slot >= 0 && gCrash.OutFd >= 0) {
    [[maybe_unused]] ssize_t n =
        write(gCrash.OutFd, gCrash.Bytes[slot].data(), gCrash.Length[slot]);
  }
  if (gCrash.InFd >= 0) tcsetattr(gCrash.InFd, TCSADRAIN, &gCrash.Saved);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
}

struct HandledSignal {
  int Number;
  void (*Handler)(int);
};
constexpr HandledSignal kHandledSignals[] = {
    {SIGTERM, OnEndingSignal}, {SIGHUP, OnEndingSignal}, {SIGQUIT, OnEndingSignal},
    {SIGINT, OnEndingSignal},  // only from another process: Ctrl-C is a key
    {SIGTSTP, OnSuspend},      // likewise: Ctrl-Z comes as a key and stops the program
    {SIGWINCH, OnResize},      {SIGSEGV, OnCrash},       {SIGBUS, OnCrash},
    {SIGFPE, OnCrash},         {SIGILL, OnCrash},        {SIGABRT, OnCrash},
};
std::array<struct sigaction, std::size(kHandledSignals)> gPreviousActions;

}  // namespace

TerminalSignals::TerminalSignals() {
  if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

void TerminalSignals::Install(int inFd, int outFd, const termios& saved) {
  gCrash.Saved = saved;
  gCrash.InFd = inFd;
  gCrash.OutFd = outFd;
  ClearStopRequest();
  gResized = 0;
  gSuspended = 0;
  gWakeFd = wakePipe_[1];
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = kHandledSignals[i].Handler;
    sigaction(kHandledSignals[i].Number, &action, &gPreviousActions[i]);
  }
  installed_ = true;
}

void TerminalSignals::Release() {
  if (installed_) {
    gCrash.Current.store(-1);
    gCrash.InFd = -1;
    gCrash.OutFd = -1;
    for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i].Number, &gPreviousActions[i], nullptr);
    }
    gWakeFd = -1;
    installed_ = false;
  }
  for (int& fd : wakePipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool TerminalSignals::TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

bool TerminalSignals::TakeSuspend() {
  if (!gSuspended) return false;
  gSuspended = 0;
  return true;
}

void TerminalSignals::NoteResize() { gResized = 1; }

void TerminalSignals::SetCrashRestore(std::string_view bytes) {
  const int next = gCrash.Current.load() == 0 ? 1 : 0;
  const std::size_t length = std::min(bytes.size(), gCrash.Bytes[next].size());
  std::memcpy(gCrash.Bytes[next].data(), bytes.data(), length);
  gCrash.Length[next] = length;
  gCrash.Current.store(next);
}

void TerminalSignals::StopProcess() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // the process stops here until it is continued
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace notix
