/*
 * Wraps the standard streams and checks the user's locale. WriteAll loops until every byte is
 * written, retrying writes interrupted by a signal and returning errno on any other failure;
 * standard output passes that value on, standard error drops it.
 */
#include "term/host_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <locale.h>
#include <strings.h>
#include <cerrno>
#include <cstring>

namespace notix {
namespace {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write leaves a remainder, which the loop sends next.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

bool LocaleIsUtf8() {
  // The codeset of the user's locale, without changing the program's own.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  // Treats a locale that cannot be built as not UTF-8.
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  // Accepts either spelling in any letter case.
  const bool utf8 =
      codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(locale);
  return utf8;
}

int WriteStandardOutput(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }
void WriteStandardError(std::string_view bytes) {
  WriteAll(STDERR_FILENO, bytes);  // nowhere left to report a failure to
}

}  // namespace notix
