#include "dos/host_names.h"

#include "codepage/cp437.h"
#include "codepage/lower_case.h"

namespace notix {

bool DosTextOf(std::string_view hostName, NameEncoding encoding, std::string& dosText) {
  if (encoding == NameEncoding::kBytes) {
    dosText.assign(hostName);
    return true;
  }
  return Utf8ToCp437(hostName, dosText);
}

std::string DosTextOrBytes(std::string_view hostName, NameEncoding encoding) {
  std::string dosText;
  if (!DosTextOf(hostName, encoding, dosText)) dosText.assign(hostName);
  return dosText;
}

std::string HostSpellingOf(std::string_view dosText, NameEncoding encoding) {
  if (encoding == NameEncoding::kBytes) return std::string(dosText);
  return Cp437ToUtf8(dosText);
}

std::string CaseFolded(std::string_view dosText, NameEncoding encoding) {
  return encoding == NameEncoding::kUtf8 ? Cp437LowerCaseMap(dosText) : AsciiLowerCase(dosText);
}

}  // namespace notix
