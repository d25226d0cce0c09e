#pragma once
// The line ends of a description file, shared by its reader and its merge.

namespace notix {

inline constexpr int kCtrlZ = 26;

// CR, LF and Ctrl-Z each end a line; the end of the file counts as Ctrl-Z.
inline bool IsLineEnd(int c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

}  // namespace notix
