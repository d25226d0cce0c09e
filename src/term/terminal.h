#pragma once
// The terminal NOTIX runs on: raw mode, the presenter that shows the
// virtual screen on the terminal's main screen, the keys, the signals that
// end the run or resize the terminal, and the restoring of everything at
// the end. One terminal is open at a time.

#include <termios.h>

#include <signal.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/keyboard.h"
#include "kit/screen.h"
#include "term/terminal_input.h"
#include "term/terminal_presenter.h"

namespace notix {

class Terminal {
 public:
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 12;

  enum class OpenStatus {
    kOpened,
    kNotATerminal,  // standard input or output is no terminal: plain output
    kRefused,       // a terminal, but unusable: `message` says why, in one line
  };
  struct OpenResult {
    OpenStatus status = OpenStatus::kNotATerminal;
    std::unique_ptr<Terminal> terminal;
    std::string message;
  };

  // Takes the terminal over when `inFd` and `outFd` are both terminals:
  // raw mode (every key a key: no echo, no signals, no flow control),
  // keypad transmit mode, and handlers for SIGTERM, SIGHUP, SIGQUIT, SIGINT,
  // SIGTSTP, SIGWINCH and the crash signals. `termName` stands in for $TERM.
  static OpenResult Open(int inFd = 0, int outFd = 1, const char* termName = nullptr);

  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The row count at start (ScreenRows).
  int Rows() const { return startRows_; }
  // The terminal's size now.
  int CurrentRows() const { return rows_; }
  int CurrentColumns() const { return cols_; }
  // Code page 437 is shown as UTF-8 (else as ASCII stand-ins).
  bool Utf8() const { return utf8_; }

  // Shows `screen` (nothing until the program first cleared it).
  void Present(const Screen& screen);
  // For Screen::SetPlainSink: text before the drawing starts, as ordinary
  // lines at the terminal's cursor.
  std::function<void(std::string_view)> PlainSink();
  // The keys. WaitKey ends the run with 128 + the signal number (and
  // RunEnding::signal set) after SIGTERM, SIGHUP, SIGQUIT or SIGINT.
  KeySource& Keys() { return *keys_; }
  // Called when a resize was noticed, to show the screen again at once.
  void SetRedrawHook(std::function<void()> hook) { redrawHook_ = std::move(hook); }
  const Presenter& ScreenPresenter() const { return *presenter_; }

  // Puts the terminal back as it was: keyboard modes, colours, cursor shape
  // and visibility, termios, signal handlers; the cursor goes to the start
  // of the row below everything drawn. Safe to call more than once.
  void Restore();

 private:
  Terminal(int inFd, int outFd, const termios& saved, int rows, int cols, bool utf8);
  void Write(std::string_view bytes) const;
  void CheckSignals();
  // Stopped from outside (SIGTSTP): gives the terminal back, stops, and
  // takes it again when continued.
  void Suspend();
  bool OnKeyboardProtocolReply(int flags);
  std::string RestoreBytes() const;
  // Keeps the bytes a crash handler writes up to date.
  void UpdateCrashRestore() const;
  void InstallSignalHandlers();
  void RestoreSignalHandlers();

  int inFd_;
  int outFd_;
  termios saved_;
  int startRows_;
  int rows_;
  int cols_;
  bool utf8_;
  TerminalCaps caps_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<TerminalKeys> keys_;
  std::function<void()> redrawHook_;
  int wakePipe_[2] = {-1, -1};
  bool keyboardQueried_ = false;
  bool kittyPushed_ = false;
  bool restored_ = false;
};

}  // namespace notix
