#pragma once
// The built program in a real terminal: a private tmux server with one
// window of a fixed size, keys sent with send-keys, the screen read back
// with capture-pane.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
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

// What runs around the program in its shell.
struct ShellAround {
  std::string Before;  // shell commands run first (seq 1 30)
  std::string Prompt;  // printed once the program has ended, as a shell's prompt is
};

// A private tmux server with one pane of a fixed size running sh with
// `shellArgs`, in a UTF-8 locale on a tmux-256color terminal.
class TmuxPane {
 public:
  TmuxPane(const std::string& shellArgs, int cols, int rows)
      : TmuxPane(NewSocket(), shellArgs, cols, rows) {}
  TmuxPane(const std::string& socket, const std::string& shellArgs, int cols, int rows)
      : socket_(socket) {
    Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " " +
         ShellQuote("TERM=" + std::string("tmux-256color") + " LC_ALL=C.UTF-8 exec sh " +
                    shellArgs));
  }
  ~TmuxPane() { Tmux("kill-server"); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Sends tmux key names ("Escape", "Down", "F10", "C-p", "S-IC").
  void Keys(const std::string& keys) { SendKeys("", keys); }
  // Sends text as typed.
  void Type(const std::string& text) { SendKeys("-l ", ShellQuote(text)); }

  // Bytes as a terminal sends them, each piece given in hexadecimal
  // ("1b 5b 42"), at once and with no pause after.
  void SendBytes(const std::string& hex) { Tmux("send-keys -t 0 -H " + hex); }
  // The terminal's own paste of `text` (a line end as the terminal sends
  // it), bracketed when the program asked for that.
  void Paste(const std::string& text) {
    Tmux("set-buffer -b notix " + ShellQuote(text));
    Tmux("paste-buffer -p -b notix -t 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The window takes a new size, as when the user resizes the terminal.
  void Resize(int cols, int rows) {
    Tmux("resize-window -t 0 -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // Writes `text` straight onto the pane's terminal, as another program
  // would.
  void WriteFromOutside(const std::string& text) {
    std::string tty = Tmux("display-message -p -t 0 '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    std::ofstream(tty) << text;
  }

  // From now on, every byte the program writes is also appended to the
  // file `path` (to count the bells it rings, say).
  void RecordOutput(const std::string& path) {
    Tmux("pipe-pane -o -t 0 " + ShellQuote("cat >> " + ShellQuote(path)));
  }

  // The screen's text, one line per row.
  std::string Capture() { return Tmux("capture-pane -p -t 0"); }
  // The same with the colours, as escape sequences.
  std::string CaptureWithColours() { return Tmux("capture-pane -p -t 0 -e"); }
  // The scrollback and the screen, one line per row.
  std::vector<std::string> History() {
    std::vector<std::string> rows;
    std::istringstream in(Tmux("capture-pane -p -S - -t 0"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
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
  // Waits until the screen no longer shows `text`.
  bool WaitForGone(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Capture().find(text) == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The process id of the shell's first child in the pane.
  std::string ProgramPid() {
    std::string shell = Tmux("display-message -p -t 0 '#{pane_pid}'");
    while (!shell.empty() && (shell.back() == '\n')) shell.pop_back();
    std::string child = CommandOutput("pgrep -P " + shell + " | head -n 1");
    while (!child.empty() && child.back() == '\n') child.pop_back();
    return child;
  }

 protected:
  static std::string NewSocket() {
    static int counter = 0;
    return "notix-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }
  std::string Tmux(const std::string& args) {
    return CommandOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  const std::string& Socket() const { return socket_; }

 private:
  // One send-keys with `flags`: a separate burst, as a user's key presses
  // are; a lone Esc needs a pause after it, or it joins the next key as Alt.
  void SendKeys(std::string_view flags, const std::string& keys) {
    Tmux("send-keys -t 0 " + std::string(flags) + keys);
    const bool esc = keys.find("Escape") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(esc ? 150 : 60));
  }

  std::string socket_;
};

// The program in a pane: `program args` in `cwd` with `env` added. After it
// ends, the pane stays open with what the program left on it, and its exit
// code and the terminal modes (`stty -a`) are written to files beside it.
class TmuxSession : public TmuxPane {
 public:
  TmuxSession(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::map<std::string, std::string>& env,
              const std::string& stateDir, int cols = 80, int rows = 25,
              const ShellAround& around = {})
      : TmuxSession(NewSocket(), program, args, cwd, env, stateDir, cols, rows, around) {}

  // Waits for the program to end; its exit code, or -1 if it did not.
  int WaitForExit() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(StatePath(stateDir_, Socket(), "exit"));
      int code;
      if (in >> code) return code;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string SttyBefore() const { return ReadState("stty-before"); }
  std::string SttyAfter() const { return ReadState("stty-after"); }

 private:
  TmuxSession(const std::string& socket, const std::string& program,
              const std::vector<std::string>& args, const std::string& cwd,
              const std::map<std::string, std::string>& env, const std::string& stateDir, int cols,
              int rows, const ShellAround& around)
      : TmuxPane(socket,
                 "-c " + ShellQuote(Command(socket, program, args, cwd, env, stateDir, around)),
                 cols, rows),
        stateDir_(stateDir) {}

  static std::string StatePath(const std::string& stateDir, const std::string& socket,
                               const std::string& name) {
    return stateDir + "/" + socket + "." + name;
  }
  static std::string Command(const std::string& socket, const std::string& program,
                             const std::vector<std::string>& args, const std::string& cwd,
                             const std::map<std::string, std::string>& env,
                             const std::string& stateDir, const ShellAround& around) {
    auto state = [&](const std::string& name) {
      return ShellQuote(StatePath(stateDir, socket, name));
    };
    std::string command = "cd " + ShellQuote(cwd) + " && stty -a > " + state("stty-before") + "; ";
    if (!around.Before.empty()) command += around.Before + "; ";
    for (const auto& [key, value] : env) command += key + "=" + ShellQuote(value) + " ";
    command += ShellQuote(program);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    command += "; status=$?; ";
    if (!around.Prompt.empty()) command += "printf '%s' " + ShellQuote(around.Prompt) + "; ";
    command += "echo $status > " + state("exit.tmp") + "; stty -a > " + state("stty-after") +
               "; mv " + state("exit.tmp") + " " + state("exit") + "; sleep 600";
    return command;
  }
  std::string ReadState(const std::string& name) const {
    std::ifstream in(StatePath(stateDir_, Socket(), name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string stateDir_;
};

}  // namespace notix
