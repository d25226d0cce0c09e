#pragma once
// Text as a terminal is sent it: glyphs as the screen shows them
// (kit/glyph.h: no control character goes out raw), in UTF-8 where the
// terminal takes UTF-8, else as ASCII stand-ins.

#include <string>
#include <string_view>

namespace notix {

// The ASCII stand-in for the character `ch` shows: itself when it is ASCII;
// for the characters of code page 437 the stand-ins the program has always
// shown (letters lose their accents, lines become + - |, shades and blocks
// #, arrows ^ v < >); '?' for every other character.
char AsciiStandIn(char32_t ch);

// The UTF-8 `text` as a terminal is sent it: UTF-8 when `utf8`, else one
// stand-in a column (a wide character two).
std::string DisplayText(std::string_view text, bool utf8);

}  // namespace notix
