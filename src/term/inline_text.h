#pragma once
// What the program leaves at its end, written as ordinary output at the
// terminal's cursor (after it has left the list's screen): lines of cells in
// their colours, the start attribute in the terminal's own colours.

#include <cstdint>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "term/terminal_caps.h"

namespace notix {

// `lines` as bytes: each cell in the 16 ANSI colours of its attribute
// (cells in `defaultAttr` in the terminal's default colours), each line
// ended in the default colours by `lineEnd` (CR LF, or LF where the
// terminal's driver adds the CR), so that nothing coloured spills onto the
// next line. With `blinking`, bit 7 of an attribute blinks and is not
// shown as a bright background; blinking itself is never sent.
std::string InlineText(const std::vector<std::vector<Cell>>& lines, const TerminalCaps& caps,
                       bool utf8, bool blinking, uint8_t defaultAttr,
                       std::string_view lineEnd = "\r\n");

}  // namespace notix
