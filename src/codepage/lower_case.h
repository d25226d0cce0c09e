#pragma once
// The letter case of names. Every name and pattern the program compares or
// shows is lowered by one rule, LowerCaseMap; host bytes whose characters
// are unknown are lowered only as far as that rule holds for any bytes.

#include <string>
#include <string_view>

namespace notix {

// The program's one lower-casing rule: each character's lower-case partner
// in code page 437 (Cp437LowerCase: A-Z and the accented capitals that have
// one), whatever the country.
std::string LowerCaseMap(std::string_view text);

// A-Z lowered and every other byte kept: LowerCaseMap for bytes that need
// not be code page 437 (host names read as bytes), where only ASCII letters
// are sure to be letters.
std::string AsciiLowerCase(std::string_view bytes);

}  // namespace notix
