/*
 * Lower-cases text one byte at a time through Cp437LowerCase, copying it first.
 */
#include "catalogue/text.h"

#include "codepage/cp437.h"

namespace notix {

char LowerCaseChar(char c) { return Cp437LowerCase(c); }

std::string LowerCaseMap(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerCaseChar(c);
  return out;
}

}  // namespace notix
