/*
 * Thin POSIX layer: tells whether stdin and stdout are terminals and whether the locale is UTF-8,
 * and writes whole byte strings to stdout or stderr.
 */
#include "platform/host_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace notix {
namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // Signal interruptions retry; other errors drop the remaining bytes.
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

bool StandardStreamsAreTerminals() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool LocaleIsUtf8() {
  // Adopts the environment's LC_CTYPE so nl_langinfo reports the user's codeset.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void WriteStandardOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }
void WriteStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

}  // namespace notix
