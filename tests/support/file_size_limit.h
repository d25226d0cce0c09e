#pragma once
// A real write failure on demand: every write past a size limit fails with
// EFBIG, as it does for a process whose file size limit is set.

#include <sys/resource.h>

#include <csignal>

namespace notix {

// Makes every write past `limit` bytes of a file fail (EFBIG) until it
// goes out of scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

}  // namespace notix
