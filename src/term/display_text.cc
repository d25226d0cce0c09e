#include "term/display_text.h"

#include "codepage/cp437.h"
#include "kit/glyph.h"
#include "kit/screen.h"

namespace notix {

char AsciiStandIn(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  // A negative result means code page 437 has no such character.
  const int c = UnicodeToCp437(ch);
  return c < 0 ? '?' : Cp437ToAscii(static_cast<uint8_t>(c));
}

std::string DisplayText(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CellGlyph glyph = ReadCellGlyph(text, pos);
    pos += glyph.Length;
    if (glyph.Columns == 0) continue;
    if (utf8) {
      AppendCellText(out, Cell{.Ch = glyph.Ch, .Joined = glyph.Joined});
    } else {
      out.append(static_cast<std::size_t>(glyph.Columns), AsciiStandIn(glyph.Ch));
    }
  }
  return out;
}

}  // namespace notix
