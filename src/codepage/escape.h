#pragma once
// The one escape of machine output: whatever NOTIX prints for scripts from
// a name or a description (the one-file commands, the descriptions a failed
// save could not write) passes through it, so that each record stays one
// line, no control byte reaches a terminal, and unescaping gives back the
// very bytes.
//
//   TAB is \t, LF is \n and a backslash is \\ (two backslashes);
//   every other C0 control (0x00-0x1F: CR, ESC, ...), DEL (0x7F) and each
//   byte of a C1 control: \xHH, two upper-case hexadecimal digits
//
// What a C1 control is depends on the text's encoding:
//   - UTF-8: the characters U+0080 to U+009F, two bytes each (C2 80 to
//     C2 9F); both bytes are escaped. So is each byte that belongs to no
//     valid UTF-8 character, so that the output is valid UTF-8 and a stray
//     0x9B never reaches a terminal that would take it for CSI.
//   - a single-byte encoding (code page 437 and its like): the bytes 0x80 to
//     0x9F. Code page 437 spells letters with them (Ç ü é ...), but a
//     terminal that is not in UTF-8 may take them for 8-bit controls (0x9B
//     is CSI to a VT220 and to xterm), so machine output escapes them
//     whatever they spell; unescaping gives them back.
// Every other byte stands for itself.

#include <optional>
#include <string>
#include <string_view>

#include "codepage/encoding.h"

namespace notix {

// `bytes`, text in `encoding`, with every control byte escaped.
std::string EscapeBytes(std::string_view bytes, Encoding encoding);

// The bytes `escaped` stands for; nothing when a backslash in it starts
// none of the escapes above (the hexadecimal digits may be in either case).
std::optional<std::string> UnescapeBytes(std::string_view escaped);

}  // namespace notix
