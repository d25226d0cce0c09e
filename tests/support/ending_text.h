#pragma once
// What a run's ending leaves on the user's screen, as text.

#include <string>
#include <vector>

#include "kit/screen.h"

namespace notix {

// The ending's lines of `screen` (Screen::EndingLines), each cell's glyph,
// in UTF-8.
inline std::vector<std::string> EndingText(const Screen& screen) {
  std::vector<std::string> lines;
  for (const std::vector<Cell>& line : screen.EndingLines()) {
    std::string text;
    for (const Cell& cell : line) AppendCellText(text, cell);
    lines.push_back(text);
  }
  return lines;
}

}  // namespace notix
