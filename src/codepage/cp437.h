#pragma once
// Code page 437, the character set of every screen cell, and its display on
// the host: Unicode on a UTF-8 terminal, ASCII stand-ins elsewhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace notix {

// The Unicode code point that shows code page 437 character `c`.
char32_t Cp437ToUnicode(uint8_t c);
// An ASCII stand-in for `c` (itself when it is printable ASCII).
char Cp437ToAscii(uint8_t c);
// `text` in UTF-8, or in ASCII stand-ins when `utf8` is false.
std::string Cp437ToDisplay(std::string_view text, bool utf8);
// The code page 437 character for `cp`, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t cp);

}  // namespace notix
