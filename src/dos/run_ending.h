#pragma once
// The program's single way out. Every ending, the ordinary one and every
// failure, travels as a RunEnding to the termination handler in the driver;
// nothing below the driver calls exit().

#include <optional>
#include <string>

namespace notix {

// What was being done, and on which path, when the host failed.
struct FailureLocation {
  std::string action;     // "writing", "opening for reading", ...
  std::string path;       // the path as the program knows it
  std::string hostWords;  // the host's own words for the error (strerror)
};

class RunEnding {
 public:
  explicit RunEnding(int code) : code(code) {}
  RunEnding(int code, FailureLocation where) : code(code), location(std::move(where)) {}

  int code;
  std::optional<FailureLocation> location;
  // The signal that ended the run (SIGTERM, SIGHUP, SIGQUIT), 0 for none:
  // such an ending writes nothing.
  int signal = 0;
};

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

// --- Stopping from outside -------------------------------------------------
// A signal that ends the run (SIGTERM, SIGINT, SIGHUP, SIGQUIT) may come
// while the program is busy with a long read or write rather than waiting
// for a key. Its handler records it with RequestStop, and every loop that
// reads or writes a file block by block asks EndRunIfStopRequested.

// Records that the run must end because of `signal`. Async-signal-safe.
void RequestStop(int signal);

// Ends the run (code 128 + the signal, RunEnding::signal set) when a stop
// was requested, taking the request.
void EndRunIfStopRequested();

// Forgets a request nobody took: a process that goes on after a run ended
// (a test) starts the next one without it.
void ClearStopRequest();

}  // namespace notix
