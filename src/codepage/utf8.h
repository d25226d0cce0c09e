#pragma once
// UTF-8, the encoding of host names and terminals in most Linux locales:
// one code point at a time, strictly (no overlong forms, no surrogates,
// nothing above U+10FFFF).

#include <optional>
#include <string>
#include <string_view>

namespace notix {

// The code point that begins at `pos` in `bytes`, with `pos` moved past it;
// nothing, and `pos` unchanged, when the bytes there are no valid UTF-8: a
// stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF.
std::optional<char32_t> NextUtf8(std::string_view bytes, std::size_t& pos);

// Appends the UTF-8 form of `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace notix
