#pragma once
// The one place where the list meets the catalogue's text: the catalogue
// keeps code page 437 characters, the screen and the line editor UTF-8. A
// catalogue that keeps UTF-8 itself makes this file go.

#include <optional>
#include <string>
#include <string_view>

namespace notix {

// Catalogue text as the screen shows it.
std::string ScreenTextOf(std::string_view cp437);

// Edited text back in the catalogue's characters; nothing when it holds a
// character the catalogue cannot keep (see CatalogueHolds).
std::optional<std::string> CatalogueTextOf(std::string_view utf8);

// `cp437` comes back from the screen as the same bytes: it holds no
// character the screen shows as another (NUL shows as a blank).
bool ComesBackWhole(std::string_view cp437);

// The catalogue can keep the typed character `ch` as text: printable ASCII
// and the upper half of code page 437 (not the pictures the PC draws for
// control bytes, which would be saved as those bytes).
bool CatalogueHolds(char32_t ch);

}  // namespace notix
