#include "codepage/lower_case.h"

#include "codepage/cp437.h"

namespace notix {

std::string LowerCaseMap(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Cp437LowerCase(c);
  return out;
}

std::string AsciiLowerCase(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace notix
