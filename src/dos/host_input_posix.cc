/*
 * Reads a whole input into a string, either a host file by path or standard input for "-", and
 * returns 0 or the errno that stopped it.
 */
#include "dos/host_input_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

int ReadAll(int fd, std::string& bytes) {
  std::string block(kFileBlockSize, '\0');
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    // A read interrupted by a signal is retried. A read of 0 bytes means end of input and ends the
    // loop with success.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes.append(block.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

int ReadWholeInput(const std::string& path, std::string& bytes) {
  // Cleared first, so a failed read leaves only what was read before the failure.
  bytes.clear();
  if (path == "-") return ReadAll(STDIN_FILENO, bytes);
  const ScopedFd fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  return ReadAll(fd.get(), bytes);
}

}  // namespace notix
