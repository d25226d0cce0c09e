#pragma once
// The program's single way out. Every ending, the ordinary one and every
// failure, travels as a RunEnding to the termination handler in the driver;
// nothing below the driver calls exit(). This header sits below every other
// folder: any layer may end the run.

#include <optional>
#include <string>

#include "ending/dos_error.h"

namespace notix {

// The termination codes the handler knows. A failure of the host carries
// its DOS error instead, and a signal from outside its number.
enum class EndCode : int {
  kOrdinary = 0,
  kNoEditorRoom = 1,  // "Insufficient Memory"
  // "Insufficient Memory"; also the first search of the directory
  // answering "file not found".
  kNoListWindow = 2,
  kDirNotFound = 3,     // "Directory not found"
  kUsage = 5,           // the usage screen
  kNoFiles = 18,        // "File(s) not found"; exit code 0
  kTooMany = 199,       // more than 1024 rows or records; exit code 0
  kOutOfMemory = 203,   // "Insufficient Memory"
  kHostFailure = 1000,  // RunEnding::DosError says which
  kSignal = 1001,       // RunEnding::Signal says which
};

// What was being done, and on which path, when the host failed.
struct FailureLocation {
  std::string Action;     // "writing", "opening for reading", ...
  std::string Path;       // the path as the program knows it
  std::string HostWords;  // the host's own words for the error (strerror)
};

// The fields' types are written in full: a field bears its type's name.
class RunEnding {
 public:
  explicit RunEnding(EndCode code, std::optional<FailureLocation> where = std::nullopt)
      : Code(code), Location(std::move(where)) {}

  // A failure of the host, with its DOS error (access denied,
  // write-protected, ...) and where it happened.
  static RunEnding HostFailure(notix::DosError error, FailureLocation where);
  // A signal from outside (SIGTERM, SIGHUP, SIGQUIT, SIGINT): such an
  // ending writes nothing.
  static RunEnding BySignal(int signal);

  // The number the ending stands for: the termination code, the DOS error
  // of a host failure, or 128 + the signal.
  int Number() const;

  EndCode Code;
  notix::DosError DosError = notix::DosError::kNone;  // with kHostFailure
  int Signal = 0;                                     // with kSignal
  std::optional<FailureLocation> Location;
};

// Ends the run at once with `code` and no failure location.
[[noreturn]] inline void EndRun(EndCode code) { throw RunEnding(code); }

// --- Stopping from outside -------------------------------------------------
// A signal that ends the run (SIGTERM, SIGINT, SIGHUP, SIGQUIT) may come
// while the program waits for a key or while it is busy with a long read
// or write. Its handler records it with RequestStop, the one record of it;
// the key wait and every loop that reads or writes a file block by block
// ask EndRunIfStopRequested.

// Records that the run must end because of `signal`. Async-signal-safe.
void RequestStop(int signal);

// Ends the run (RunEnding::BySignal) when a stop was requested, taking the
// request.
void EndRunIfStopRequested();

// Forgets a request nobody took: a process that goes on after a run ended
// (a test) starts the next one without it.
void ClearStopRequest();

}  // namespace notix
