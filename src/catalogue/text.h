#pragma once
// Texts of a fixed maximum length, as the program keeps them: UTF-8, their
// lengths and positions counted in screen columns (codepage/text_columns.h),
// so that a character two columns wide counts two and one that joins
// another goes with it. In code page 437 text every character is a column.
// Assigning a longer value cuts it without a message; positions count from
// 1.

#include <cstddef>
#include <string>
#include <string_view>

#include "codepage/text_columns.h"

namespace notix {

// The columns `text` takes.
inline std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(TextColumns(text));
}

// The characters of the UTF-8 `text`.
inline std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// `text` cut to at most `max` columns, never within a character.
inline std::string Cut(std::string_view text, std::size_t max) {
  return std::string(text.substr(0, BytesWithinColumns(text, static_cast<int>(max))));
}

// Up to `count` columns from 1-based column `pos`; empty when `pos` lies
// beyond the end. A wide character that begins before `pos` and covers it
// is taken whole.
inline std::string SubText(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos < 1) return {};
  const std::size_t start = BytesWithinColumns(text, static_cast<int>(pos - 1));
  return Cut(text.substr(start), count);
}

// `text` filled with blanks on the right up to `width` columns; never cut.
inline std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  if (const std::size_t columns = Columns(text); columns < width) {
    out.append(width - columns, ' ');
  }
  return out;
}

// `text` right-aligned in `width` columns: blanks on its left; never cut.
inline std::string RightAlign(std::string_view text, std::size_t width) {
  std::string out;
  if (const std::size_t columns = Columns(text); columns < width) out.assign(width - columns, ' ');
  out.append(text);
  return out;
}

}  // namespace notix
