#pragma once
// Texts of a fixed maximum length, as the program keeps them: assigning a
// longer value cuts it without a message; positions count from 1.

#include <cstddef>
#include <string>
#include <string_view>

namespace notix {

// `text` cut to at most `max` characters.
inline std::string Cut(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, max));
}

// Up to `count` characters from 1-based position `pos`; empty when `pos`
// lies beyond the end.
inline std::string SubText(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos < 1 || pos > text.size()) return {};
  return std::string(text.substr(pos - 1, count));
}

// `text` filled with blanks on the right up to `width` characters; never cut.
inline std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// `text` right-aligned in `width` columns: blanks on its left; never cut.
inline std::string RightAlign(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out.append(text);
  return out;
}

}  // namespace notix
