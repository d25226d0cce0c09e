#pragma once
// Starting the built program in a child process, in an environment of the
// test's making.

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace notix {

// Runs `program` with `args` in `cwd`, in this process (a child the test
// forked), never returning; exit code 127 when it cannot start. The
// environment is a clean one: PATH, the test's own time zone (so that file
// times the test sets read the same to the program), `defaults`, and `env`
// over them.
[[noreturn]] inline void ExecProgram(const std::string& program,
                                     const std::vector<std::string>& args, const std::string& cwd,
                                     const std::map<std::string, std::string>& defaults,
                                     const std::map<std::string, std::string>& env) {
  if (chdir(cwd.c_str()) != 0) _exit(127);
  std::map<std::string, std::string> all = {{"PATH", "/usr/bin:/bin"}};
  if (const char* tz = std::getenv("TZ")) all["TZ"] = tz;
  for (const auto& [key, value] : defaults) all[key] = value;
  for (const auto& [key, value] : env) all[key] = value;
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : all) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace notix
