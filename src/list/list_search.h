#pragma once
// Finding a row by its name or description: what rows match a search text.
// The prompt and its keys are the list session's (list_search.cc).

#include <optional>
#include <string_view>

#include "catalogue/records.h"
#include "kit/key_codes.h"

namespace notix {

// The key that opens the search prompt, and the keys that find the next
// match (also opening the prompt, with the text searched last).
inline constexpr KeyCode kKeyFind = kKeyF7;
inline constexpr KeyCode kKeyFindNext = kKeyF3;
inline constexpr KeyCode kKeyShiftF7 = kKeyShiftF1 + (6 << 8);

// The first row from `from` on, going round to the first row after the
// last, whose name or description holds `text` but for case (the one
// case-folding rule); nothing when none does.
std::optional<int> FindRow(const EntryTable& rows, std::string_view text, int from);

}  // namespace notix
