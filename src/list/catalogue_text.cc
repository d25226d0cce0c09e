/*
 * Converts text between the catalogue's code page 437 bytes and the UTF-8 of the screen and line
 * editor, and tells which characters come back unchanged.
 */
#include "list/catalogue_text.h"

#include "codepage/cp437.h"

namespace notix {

std::string ScreenTextOf(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::optional<std::string> CatalogueTextOf(std::string_view utf8) {
  std::string cp437;
  if (!Utf8ToCp437(utf8, cp437)) return std::nullopt;
  return cp437;
}

bool ComesBackWhole(std::string_view cp437) { return cp437.find('\0') == std::string_view::npos; }

bool CatalogueHolds(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return true;
  const int c = UnicodeToCp437(ch);
  // A byte below 0x80 is refused here, so the pictures for control bytes never count; above it,
  // the character must map to that byte and back to itself.
  return c >= 0x80 && Cp437ToUnicode(static_cast<uint8_t>(c)) == ch;
}

}  // namespace notix
