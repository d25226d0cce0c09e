#pragma once
// What one screen cell shows of UTF-8 text: a character and the characters
// that join it (combining marks, variation selectors, the zero-width
// joiner), cut where the one width table (codepage/text_columns.h) cuts
// text, so that the screen's columns are the columns the rest of the program
// counts.
//
// Nothing raw reaches a terminal: C0 controls and DEL show as the glyphs the
// PC draws for those bytes (0x01 a smiling face, NUL a blank), C1 controls
// and bytes that are no valid UTF-8 as U+FFFD, and the bidirectional
// formatting characters, which would have a terminal draw the row in another
// order than the screen's cells say, are left out.
//
// A cell keeps at most kJoinedMax joining characters; those after them are
// not shown (xterm keeps two by default). The runs of joining characters are
// kept in one store for the whole program, each under a number; the store
// only grows, and once it holds 65,535 runs a new run is not shown either.
// The text itself always keeps every character: only its showing is cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace notix {

inline constexpr std::size_t kJoinedMax = 4;

struct CellGlyph {
  char32_t Ch = U' ';      // the character as shown
  uint16_t Joined = 0;     // the characters joining it (JoinedText); 0: none
  int Columns = 1;         // 1 or 2; 0 for joining characters with nothing to join
  std::size_t Length = 0;  // the bytes of the text it stands for
};

// The glyph that begins at `pos` of `utf8` (pos < utf8.size()). Joining
// characters at the very start have no character to join: they take no
// column and are not shown.
CellGlyph ReadCellGlyph(std::string_view utf8, std::size_t pos);

// The character a screen cell shows for `cp`, as above.
char32_t VisibleChar(char32_t cp);

// The UTF-8 of the joining characters stored under `joined` (empty for 0).
const std::string& JoinedText(uint16_t joined);

}  // namespace notix
