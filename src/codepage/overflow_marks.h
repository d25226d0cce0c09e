#pragma once
// The marks that say a field shows only part of its text, the same wherever
// a field shows so that a user learns them once: a name wider than its
// column and a description wider than its field end with the right mark in
// their last cell; an edited text scrolled past the left edge of its field
// starts with the left mark. Both are code page 437 symbols (0x10, 0x11)
// that no name or description is expected to hold, shown as '>' and '<' on
// a terminal that is not UTF-8 (their code page 437 stand-ins).

#include <string_view>

namespace notix {

inline constexpr char32_t kMoreOnTheLeft = U'\u25C4';   // ◄
inline constexpr char32_t kMoreOnTheRight = U'\u25BA';  // ►
inline constexpr std::string_view kMoreOnTheLeftText = "\u25C4";
inline constexpr std::string_view kMoreOnTheRightText = "\u25BA";

}  // namespace notix
