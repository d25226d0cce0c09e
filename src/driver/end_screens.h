#pragma once
// The two screens shown at the end of a run: the usage text (a help request
// or a malformed command line) and the exit banner (every other ending that
// has no message of its own, the ordinary end above all).

#include <span>
#include <string_view>

#include "kit/screen.h"

namespace notix {

inline constexpr std::string_view kTitle = " NOTIX Ver 1.08 ";

// The fourteen lines of the usage text.
std::span<const std::string_view> UsageText();

// Clears the current window and writes the usage text.
void UsageScreen(Screen& screen);

// Draws the framed box at the cursor's row and writes the credit lines
// inside it; the text window is left at the box's inside.
void ExitBanner(Screen& screen);

}  // namespace notix
