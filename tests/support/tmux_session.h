#pragma once
// The built program in a real terminal: a private tmux server with one
// window of a fixed size, keys sent with send-keys, the screen read back
// with capture-pane. After the program ends, the window stays open with what
// the program left on it, and its exit code and the terminal modes
// (`stty -a`) are written to files beside it.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace notix {

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class TmuxSession {
 public:
  // Starts `program args` in `cwd` with `env`, in a window of cols x rows.
  TmuxSession(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::map<std::string, std::string>& env,
              const std::string& stateDir, int cols = 80, int rows = 25)
      : socket_("notix-test-" + std::to_string(getpid()) + "-" + std::to_string(Counter()++)),
        stateDir_(stateDir) {
    std::string command =
        "cd " + ShellQuote(cwd) + " && stty -a > " + ShellQuote(StatePath("stty-before")) + "; ";
    for (const auto& [key, value] : env) command += key + "=" + ShellQuote(value) + " ";
    command += ShellQuote(program);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += "; echo $? > " + ShellQuote(StatePath("exit")) + ".tmp; stty -a > " +
               ShellQuote(StatePath("stty-after")) + "; mv " + ShellQuote(StatePath("exit")) +
               ".tmp " + ShellQuote(StatePath("exit")) + "; sleep 600";
    Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " " +
         ShellQuote("TERM=" + std::string("tmux-256color") + " LC_ALL=C.UTF-8 exec sh -c " +
                    ShellQuote(command)));
  }
  ~TmuxSession() { Tmux("kill-server"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Sends tmux key names ("Escape", "Down", "F10", "C-p", "S-IC") or, with
  // literal, text as typed.
  void Keys(const std::string& keys, bool literal = false) {
    Tmux(std::string("send-keys -t 0 ") + (literal ? "-l " : "") + keys);
    // Each send-keys is a separate burst, as a user's key presses are; a
    // lone Esc needs a pause after it, or it joins the next key as Alt.
    bool esc = keys.find("Escape") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(esc ? 150 : 60));
  }
  void Type(const std::string& text) { Keys(ShellQuote(text), true); }

  // The screen's text, one line per row; with escapes, the colours too.
  std::string Capture(bool escapes = false) {
    return Tmux(std::string("capture-pane -p -t 0") + (escapes ? " -e" : ""));
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream in(Capture());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // The cursor's column and row, counting from 1.
  std::pair<int, int> Cursor() {
    std::istringstream in(Tmux("display-message -p -t 0 '#{cursor_x} #{cursor_y}'"));
    int x = 0, y = 0;
    in >> x >> y;
    return {x + 1, y + 1};
  }

  // Waits (up to a generous deadline) until the screen shows `text`.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits for the program to end; its exit code, or -1 if it did not.
  int WaitForExit() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(StatePath("exit"));
      int code;
      if (in >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  // The process id of the program (the shell's child in the pane).
  std::string ProgramPid() {
    std::string shell = Tmux("display-message -p -t 0 '#{pane_pid}'");
    while (!shell.empty() && (shell.back() == '\n')) shell.pop_back();
    std::string child = CommandOutput("pgrep -P " + shell + " | head -n 1");
    while (!child.empty() && child.back() == '\n') child.pop_back();
    return child;
  }
  std::string SttyBefore() const { return ReadState("stty-before"); }
  std::string SttyAfter() const { return ReadState("stty-after"); }

 private:
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  std::string StatePath(const std::string& name) const {
    return stateDir_ + "/" + socket_ + "." + name;
  }
  std::string ReadState(const std::string& name) const {
    std::ifstream in(StatePath(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Tmux(const std::string& args) {
    return CommandOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }

  std::string socket_;
  std::string stateDir_;
};

}  // namespace notix
