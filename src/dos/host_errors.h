#pragma once
// Failures of the host as DOS sees them: the DOS error for a host errno
// value, its words, and the ending of a run on such a failure.

#include <string>

#include "ending/dos_error.h"
#include "ending/run_ending.h"

namespace notix {

// Which way the failing operation moved data, for errors that DOS reports
// differently on reads and writes.
enum class IoDirection { kReading, kWriting };

// The DOS error for a host errno value (EROFS write-protected, ENOSPC write
// fault, EACCES access denied, ...).
DosError DosErrorForErrno(int err, IoDirection direction);

// The words for a DOS error, for a failure location when no host errno is
// at hand ("access denied").
std::string DosErrorWords(DosError error);

// Ends the run on a host failure: the DOS error for `err`, and a failure
// location naming `action` and `path`.
[[noreturn]] void FailHost(int err, IoDirection direction, std::string action, std::string path);

}  // namespace notix
