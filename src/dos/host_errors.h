#pragma once
// Failures of the host as DOS sees them: the DOS code for a host error,
// its words, and the ending of a run on such a failure.

#include <string>

#include "ending/run_ending.h"

namespace notix {

// Which way the failing operation moved data, for errors that DOS reports
// differently on reads and writes.
enum class IoDirection { kReading, kWriting };

// The DOS code for a host errno value (EROFS 150, ENOSPC 101, EACCES 5, ...).
int DosCodeForErrno(int err, IoDirection direction);

// The words for a DOS error code, for a failure location when no host errno
// is at hand ("access denied").
std::string DosCodeWords(int code);

// Ends the run on a host failure: the DOS code for `err`, and a failure
// location naming `action` and `path`.
[[noreturn]] void FailHost(int err, IoDirection direction, std::string action, std::string path);

}  // namespace notix
