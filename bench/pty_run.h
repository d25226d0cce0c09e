#pragma once
// What the measurements of NOTIX on a pseudo-terminal set up: the DOS of
// the directory a run works in, and a pseudo-terminal of 80 columns with
// NOTIX's terminal on one end, with the screen and keyboard a run uses, as
// the program sets them up, and a terminal (PtyTerminal) on the other.
// A failure is reported in the measurement's name and ends the process.

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dos/dos_posix.h"
#include "kit/keyboard.h"
#include "kit/screen.h"
#include "pty_terminal.h"
#include "term/terminal.h"

namespace notix {

// A PosixDos started in `directory`, which becomes the working directory.
inline std::unique_ptr<PosixDos> DosStartedIn(const char* program, const char* directory) {
  if (chdir(directory) != 0) {
    std::perror(directory);
    std::exit(1);
  }
  PosixDosSetup setup = SetUpPosixDosFromEnvironment(NameEncoding::kBytes);
  if (!setup.Dos) {
    std::fprintf(stderr, "%s: %s\n", program, setup.Error.c_str());
    std::exit(1);
  }
  return std::move(setup.Dos);
}

class PtyRun {
 public:
  PtyRun(const char* program, int rows, const char* termName) {
    winsize size{static_cast<unsigned short>(rows), 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    far_ = std::make_unique<PtyTerminal>(master_);
    Terminal::OpenResult opened = Terminal::Open(slave_, slave_, termName);
    if (opened.Status != Terminal::OpenStatus::kOpened) {
      std::fprintf(stderr, "%s: %s\n", program, opened.Message.c_str());
      std::exit(1);
    }
    terminal_ = std::move(opened.Terminal);
    screen_ = std::make_unique<notix::Screen>(terminal_->Rows(), 0x07);
    screen_->AllowDrawing(true);
    screen_->SetPlainSink(terminal_->PlainSink());
    keyboard_ = std::make_unique<notix::Keyboard>(terminal_->Keys());
  }
  ~PtyRun() {
    keyboard_.reset();
    terminal_.reset();
    far_.reset();
    close(slave_);
    close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  notix::Terminal& Terminal() { return *terminal_; }
  notix::Screen& Screen() { return *screen_; }
  notix::Keyboard& Keyboard() { return *keyboard_; }
  // The terminal's end: what NOTIX writes arrives here, keys typed go here.
  PtyTerminal& Far() { return *far_; }
  // Types `key` into the terminal.
  void Type(std::string_view key) {
    if (write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) std::abort();
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<PtyTerminal> far_;
  std::unique_ptr<notix::Terminal> terminal_;
  std::unique_ptr<notix::Screen> screen_;
  std::unique_ptr<notix::Keyboard> keyboard_;
};

}  // namespace notix
