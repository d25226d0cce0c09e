#pragma once
// Runs the built program as a user would from a shell without a terminal:
// standard input from /dev/null, standard output and error captured.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace notix {

struct ProgramResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

inline std::string ReadAllFrom(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// Runs `program` with `args` in `cwd`, with `env` added to a clean C-locale
// environment (ExecProgram); standard input is `input` (a pipe's worth at
// most), or /dev/null without it.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& cwd,
                                const std::map<std::string, std::string>& env = {},
                                const std::optional<std::string>& input = std::nullopt) {
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(input ? inPipe[0] : devNull, STDIN_FILENO);
    close(inPipe[1]);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    ExecProgram(program, args, cwd, {{"LC_ALL", "C"}}, env);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  if (input &&
      write(inPipe[1], input->data(), input->size()) != static_cast<ssize_t>(input->size())) {
    ADD_FAILURE() << "the input did not fit the pipe";
  }
  close(inPipe[1]);
  ProgramResult result;
  result.Out = ReadAllFrom(outPipe[0]);
  result.Err = ReadAllFrom(errPipe[0]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace notix
