#pragma once
// How many screen columns Unicode text takes, and where it may be cut.
//
// The widths are those a terminal gives each character standing alone (xterm
// and the C library's wcwidth, which tmux uses, agree on them), taken from a
// table generated from the Unicode data files, so that they are the same on
// every system: two columns for East Asian Wide and Fullwidth characters and
// the rest of the CJK blocks, emoji included; none for combining marks,
// format characters (ZWJ, U+200B, the variation selectors, bidirectional
// marks) and the conjoining Hangul vowel and final jamo; one for everything
// else.
//
// Terminals do not agree on emoji sequences, so none are formed: a skin-tone
// modifier is a wide character of its own (👍🏽 takes four columns, as in
// xterm and tmux 3.3), U+FE0F does not widen what it follows (❤️ takes one,
// as there), a flag is two regional indicators of one column each, and the
// character after a ZWJ starts a cell of its own (as in xterm; tmux draws a
// whole ZWJ sequence in one cell).
//
// A character of no column joins the character before it: the two share a
// screen cell, and text is never cut between them.
//
// The C0 controls, DEL and the C1 controls take one column: the screen shows
// each as a visible one-column glyph, never the raw code. So do U+2028 and
// U+2029, the line and paragraph separators, which the screen should show as
// glyphs too. In UTF-8 text, each byte that is no valid UTF-8 takes one
// column, for the one stand-in the screen shows for it.

#include <cstddef>
#include <string_view>

namespace notix {

// The columns `cp` takes on the screen: 0, 1 or 2.
int CharColumns(char32_t cp);

// `cp` belongs to the cell of the character before it: it takes no column.
inline bool JoinsPrevious(char32_t cp) { return CharColumns(cp) == 0; }

// What one screen cell shows of UTF-8 text: a character (or a byte that is no
// valid UTF-8) with the characters that join it.
struct Glyph {
  std::size_t length = 0;  // in bytes
  // 1 or 2; 0 only for characters that join one before them when there is
  // none, at the start of the text.
  int columns = 0;
};

// The glyph that begins at `pos` in `utf8` (nothing past the end).
Glyph NextGlyph(std::string_view utf8, std::size_t pos);

// The columns `utf8` takes on the screen.
int TextColumns(std::string_view utf8);

// The length of the longest start of `utf8` that is whole glyphs and takes at
// most `columns` columns: no wide character is cut in half, and no character
// that joins another is parted from it.
std::size_t BytesWithinColumns(std::string_view utf8, int columns);

}  // namespace notix
