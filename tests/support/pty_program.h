#pragma once
// The built program on a pseudo-terminal of its own, where every byte it
// writes is seen exactly: keys are typed into it and its output (standard
// output and standard error alike, as on a terminal) is collected.

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/pty_output.h"

namespace notix {

class PtyProgram {
 public:
  // Starts `program args` in `cwd` on an xterm-256color terminal of
  // rows x cols, in a UTF-8 locale, with `env` added.
  PtyProgram(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd, const std::map<std::string, std::string>& env, int rows = 25,
             int cols = 80) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ExecProgram(program, args, cwd, {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, env);
    }
    if (pid_ > 0) output_.emplace(master_);
  }
  ~PtyProgram() {
    if (pid_ > 0 && exitCode_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    output_.reset();
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t Pid() const { return pid_; }

  void Type(std::string_view bytes) const {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  std::string Output() { return output_ ? output_->Output() : std::string(); }

  // True once the output holds `text` after position `from`.
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    return output_ && output_->WaitForOutput(text, from);
  }

  // The exit code (128 + the signal for a program a signal ended), or -1 if
  // it did not end in time. The output is complete once it returns.
  int WaitForExit() {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         exitCode_ < 0 && std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the program wrote last is still on its way from the terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int exitCode_ = -1;
  std::optional<PtyOutput> output_;  // while the program may write
};

}  // namespace notix
