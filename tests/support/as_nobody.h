#pragma once
// Running part of a test as the user nobody, as a hostile or ordinary user
// would act: in a child process, which needs root to become nobody.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/file_facts.h"

namespace notix {

// Runs `body` in a child process as nobody; what the child's body answered
// (100 when it could not become nobody, 200 when it did not exit).
inline int AsNobody(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(100);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

}  // namespace notix
