#pragma once
// Whether a directory entry's name matches one item of the include list.
// Name and pattern split into an 8-character base and a 3-character
// extension like DOS names; case never matters; "?" is one optional
// character; "*" goes on at the first occurrence of the text after it, so
// *ED.TXT selects NOTED.TXT.

#include <string_view>

namespace notix {

bool MatchName(std::string_view name, std::string_view pattern);

}  // namespace notix
