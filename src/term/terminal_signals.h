#pragma once
// The signals the terminal handles while it is open, and the restoring of
// the terminal after a crash.
//
// SIGTERM, SIGHUP, SIGQUIT and SIGINT ask the run to stop (RequestStop),
// which the key wait and the long reads and writes act on; a resize
// (SIGWINCH) and a stop from outside (SIGTSTP) are noted for the terminal
// to act on between keys. Each of them also writes to a wake-up pipe, so
// that a wait for keys sees it at once. After a crash (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) the handler writes the bytes last given to
// SetCrashRestore and puts the terminal's saved modes back, then the
// process dies of the signal as it would have. The handlers live in
// process-wide state: one TerminalSignals is installed at a time.

#include <termios.h>

#include <string_view>

namespace notix {

class TerminalSignals {
 public:
  // Opens the wake-up pipe; nothing is handled until Install.
  TerminalSignals();
  ~TerminalSignals() { Release(); }
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Installs the handlers, forgetting any stop, resize or suspend noted
  // before. A crash puts `saved` back on `inFd` and writes to `outFd`.
  void Install(int inFd, int outFd, const termios& saved);
  // Puts the previous handlers back, forgets the crash restore and closes
  // the pipe. Safe to call more than once.
  void Release();

  // Readable when a signal arrived; -1 when the pipe could not be made.
  int WakeFd() const { return wakePipe_[0]; }
  // True, once, after a resize or after a stop from outside.
  bool TakeResize();
  bool TakeSuspend();
  // The next TakeResize answers true: the size may have changed while the
  // process stood still.
  void NoteResize();

  // The bytes a crash writes to the terminal from now on (as much of them
  // as a fixed buffer holds): prepared here, since a crash handler may not
  // allocate.
  void SetCrashRestore(std::string_view bytes);

  // Stops the process as SIGTSTP's default action would, until it is
  // continued, with the handlers in place again afterwards.
  static void StopProcess();

 private:
  int wakePipe_[2] = {-1, -1};
  bool installed_ = false;
};

}  // namespace notix
