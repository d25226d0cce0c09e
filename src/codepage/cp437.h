#pragma once
// Code page 437, the character set of every screen cell, and its display on
// the host: Unicode on a UTF-8 terminal, ASCII stand-ins elsewhere.

#include <array>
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
// UTF-8 text as a terminal may be sent it: C0 controls and DEL as the PC
// draws those bytes, C1 controls and bytes that are no valid UTF-8 as
// U+FFFD, every other character as it is. Where `utf8` is false, ASCII
// stand-ins: a character code page 437 has as Cp437ToAscii gives it, any
// other as "?".
std::string Utf8ToDisplay(std::string_view text, bool utf8);
// The code page 437 character for `cp`, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t cp);

// The lower-case partner of `c`: A-Z and the accented capitals that have
// one in the code page (Ç Ä Å É Æ Ö Ü Ñ); every other character itself.
// Inline: names are lower-cased a character at a time while they are
// matched.
extern const std::array<uint8_t, 256> kCp437LowerCase;
inline char Cp437LowerCase(char c) {
  return static_cast<char>(kCp437LowerCase[static_cast<uint8_t>(c)]);
}

// The code page 437 text holding exactly the characters of the UTF-8 text
// `utf8`, in `out`. False when `utf8` is not valid UTF-8 or holds a
// character the code page lacks, control characters included; each
// character must be the very one a byte shows, so that Cp437ToUtf8 gives
// the same bytes back.
bool Utf8ToCp437(std::string_view utf8, std::string& out);
// `text` in UTF-8, each character as the code point it shows.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace notix
