#pragma once
// The letter case of DOS names. Every DOS name and pattern the program
// compares or shows is lowered by one rule: each character's lower-case
// partner in code page 437 (A-Z and the eight accented capitals that have
// one there: Ç Ä Å É Æ Ö Ü Ñ), whatever the country. Host bytes whose
// characters are unknown are lowered only as far as that rule holds for any
// bytes.

#include <string>
#include <string_view>

namespace notix {

// The rule over UTF-8 text: every other character, and any byte that is no
// valid UTF-8, stays as it is.
std::string LowerCaseMap(std::string_view utf8);

// The rule over code page 437 text, a byte a character (Cp437LowerCase).
std::string Cp437LowerCaseMap(std::string_view cp437);

// A-Z lowered and every other byte kept: the rule for bytes that need not
// be text in any one encoding (host names read as bytes), where only ASCII
// letters are sure to be letters.
std::string AsciiLowerCase(std::string_view bytes);

}  // namespace notix
