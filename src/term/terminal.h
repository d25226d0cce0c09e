#pragma once
// The terminal NOTIX runs on: raw mode, the presenter that shows the
// virtual screen on the terminal's alternate screen (with bracketed paste
// on), the keys, acting on the signals that resize the terminal or stop the
// program (terminal_signals.h), and the restoring of everything at the
// end, after which what the program leaves is written on the user's own
// screen. One terminal is open at a time.

#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/keyboard.h"
#include "kit/screen.h"
#include "term/presenter.h"
#include "term/terminal_caps.h"
#include "term/terminal_keys.h"
#include "term/terminal_signals.h"

namespace notix {

class Terminal {
 public:
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 12;

  enum class OpenStatus {
    kOpened,
    kNotATerminal,  // standard input or output is no terminal: plain output
    kRefused,       // a terminal, but unusable: `Message` says why, in one line
  };
  struct OpenResult {
    OpenStatus Status = OpenStatus::kNotATerminal;
    std::unique_ptr<notix::Terminal> Terminal;  // qualified: the field bears the class's name
    std::string Message;
  };

  // Takes the terminal over when `inFd` and `outFd` are both terminals,
  // whatever their size (a small one shows the size notice, see Present):
  // raw mode (every key a key: no echo, no signals, no flow control; Ctrl-Z
  // stops the program as the shell's suspend character would), keypad
  // transmit mode, and handlers for SIGTERM, SIGHUP, SIGQUIT, SIGINT,
  // SIGTSTP, SIGWINCH and the crash signals. `termName` stands in for $TERM.
  // ESCDELAY (milliseconds) sets how long a lone Esc waits.
  static OpenResult Open(int inFd = 0, int outFd = 1, const char* termName = nullptr);

  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The row count at start (ScreenRows): never fewer than kMinRows, so that
  // the screen is one the program can lay out while a smaller terminal
  // shows the size notice.
  int Rows() const { return startRows_; }
  // The terminal's size now.
  int CurrentRows() const { return rows_; }
  int CurrentColumns() const { return cols_; }
  // Smaller than 80 x 12: the size notice stands in for the screen.
  bool TooSmall() const { return rows_ < kMinRows || cols_ < kMinColumns; }
  // The terminal takes UTF-8 (else glyphs go out as ASCII stand-ins).
  bool Utf8() const { return utf8_; }

  // Shows `screen` (nothing until the program first cleared it; then the
  // terminal switches to its alternate screen and is asked, once, for what
  // the program needs to know of it), rings the bell and redraws
  // everything when the screen asks for it. A terminal smaller than 80 x 12
  // shows a one-line notice instead, until it is large enough again.
  void Present(const Screen& screen);
  // For Screen::SetPlainSink: text before the drawing starts, as ordinary
  // lines at the terminal's cursor.
  std::function<void(std::string_view)> PlainSink();
  // The keys. WaitKey ends the run by the signal (RunEnding::BySignal)
  // after SIGTERM, SIGHUP, SIGQUIT or SIGINT.
  TerminalKeys& Keys() { return *keys_; }
  // Called with the terminal's new rows and columns when a resize was
  // noticed, before the keys report a kResize event.
  void SetResizeHook(std::function<void(int rows, int cols)> hook) {
    resizeHook_ = std::move(hook);
  }
  // How long a lone Esc waits for the rest of a sequence.
  std::chrono::milliseconds EscPause() const { return escPause_; }

  // Puts the terminal back as it was: keyboard modes, bracketed paste,
  // colours, the cursor shape the user had (as the terminal told it, else
  // the user's default), cursor visibility, the user's own screen,
  // termios, signal handlers. Answers to the queries still on their way are
  // read first, briefly. Where there is no alternate screen, the cursor
  // goes to the start of the row below everything drawn. Safe to call more
  // than once.
  void Restore() { Restore(EndingMoment::kAnyMoment); }
  // The end of the run: restores the terminal and writes what the ending
  // of `screen` shows (Screen::EndingLines) at the cursor of the user's
  // screen. Where the list was drawn on the user's screen itself (the
  // terminal has no alternate screen), that screen is shown as it ends
  // instead.
  void End(const Screen& screen);

 private:
  Terminal(int inFd, int outFd, const termios& saved, TerminalCaps caps, int rows, int cols,
           bool utf8);
  void Write(std::string_view bytes) const;
  // True when the terminal changed its size.
  bool CheckSignals();
  void ShowSizeNotice();
  // The alternate screen and bracketed paste, once the program draws.
  std::string TakeScreenBytes() const;
  // The queries of the terminal: the user's cursor style (where the
  // program changes it), the keyboard protocol, and last the device
  // attributes, whose answer ends the answers.
  std::string QueryBytes() const;
  // Reads the answers still on their way before the terminal goes back to
  // the shell.
  void AwaitAnswers();
  // Stopped from outside (SIGTSTP): gives the terminal back, stops, and
  // takes it again when continued.
  void Suspend();
  bool OnKeyboardProtocolReply(int flags);
  void Restore(EndingMoment moment);
  std::string RestoreBytes(EndingMoment moment = EndingMoment::kAnyMoment) const;
  // Keeps the bytes a crash handler writes up to date.
  void UpdateCrashRestore();

  int inFd_;
  int outFd_;
  termios saved_;
  int startRows_;
  int rows_;
  int cols_;
  bool utf8_;
  TerminalCaps caps_;
  std::unique_ptr<Presenter> presenter_;
  TerminalSignals signals_;
  std::unique_ptr<TerminalKeys> keys_;
  std::function<void(int, int)> resizeHook_;
  std::chrono::milliseconds escPause_;
  std::string smcup_, rmcup_;       // the alternate screen; empty: there is none
  std::string pasteOn_, pasteOff_;  // bracketed paste
  std::string bell_;
  bool onScreen_ = false;        // drawing began: the alternate screen is in use
  bool noticeShown_ = false;     // the size notice stands since the latest resize
  unsigned bellsRung_ = 0;       // Screen::Bells() acted on
  unsigned redrawsDone_ = 0;     // Screen::RedrawRequests() acted on
  bool answersAwaited_ = false;  // queries went out; their last answer has not come
  bool kittyPushed_ = false;
  bool restored_ = false;
};

}  // namespace notix
