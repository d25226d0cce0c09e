#pragma once
// The built program on a pseudo-terminal of its own, where every byte it
// writes is seen exactly: keys are typed into it and its output (standard
// output and standard error alike, as on a terminal) is collected.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    if (pid_ == 0) Exec(program, args, cwd, env);
    if (pid_ > 0) reader_ = std::thread([this] { Collect(); });
  }
  ~PtyProgram() {
    if (pid_ > 0 && exitCode_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  pid_t Pid() const { return pid_; }

  void Type(std::string_view bytes) const {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }

  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // True once the output holds `text` after position `from`.
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < end;) {
      std::string out = Output();
      if (out.size() > from && out.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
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
  [[noreturn]] static void Exec(const std::string& program, const std::vector<std::string>& args,
                                const std::string& cwd,
                                const std::map<std::string, std::string>& env) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::map<std::string, std::string> all = {
        {"PATH", "/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}};
    for (const auto& [key, value] : env) all[key] = value;
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : all) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  void Collect() {
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int exitCode_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

}  // namespace notix
