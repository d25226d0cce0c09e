#pragma once
// Termination codes and EndRun, the way every part of the program ends a run.

#include "dos/run_ending.h"

namespace notix {

inline constexpr int kEndOrdinary = 0;
inline constexpr int kEndNoEditorRoom = 1;   // "Insufficient Memory"
inline constexpr int kEndNoListWindow = 2;   // "Insufficient Memory"
inline constexpr int kEndDirNotFound = 3;    // "Directory not found"
inline constexpr int kEndUsage = 5;          // the usage screen
inline constexpr int kEndNoFiles = 18;       // "File(s) not found"; exit code 0
inline constexpr int kEndTooMany = 199;      // more than 1024 rows or records; exit code 0
inline constexpr int kEndOutOfMemory = 203;  // "Insufficient Memory"
inline constexpr int kEndWriteProtected = 150;
inline constexpr int kEndNotReady = 152;

// Ends the run at once with `code` and no failure location.
[[noreturn]] inline void EndRun(int code) { throw RunEnding(code); }

}  // namespace notix
