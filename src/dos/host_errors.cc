/*
 * Maps a host errno value to the DOS error a program would see, gives words for each DOS error,
 * and ends a run on a host failure. FailHost brings these together: it picks the DOS error for
 * `err` and the direction, and throws RunEnding::HostFailure with a location naming the action,
 * the path and the host's words. An EFBIG on reading gets words naming the size limit instead of
 * strerror's.
 */
#include "dos/host_errors.h"

#include <cerrno>
#include <cstring>

#include "dos/dos.h"

namespace notix {

DosError DosErrorForErrno(int err, IoDirection direction) {
  switch (err) {
    case EROFS:
      return DosError::kWriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return DosError::kDriveNotReady;
    case EIO:
      return DosError::kGeneralFailure;
    case ENOSPC:
    case EDQUOT:
      return DosError::kWriteFault;
    case EACCES:
    case EPERM:
      return DosError::kAccessDenied;
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    default:
      // Any errno not listed here falls back on the direction: EINTR while reading gives
      // kReadFault, and while writing gives kWriteFault.
      return direction == IoDirection::kReading ? DosError::kReadFault : DosError::kWriteFault;
  }
}

std::string DosErrorWords(DosError error) {
  struct ErrorWords {
    DosError Error;
    const char* Words;
  };
  static constexpr ErrorWords kWords[] = {
      {DosError::kFileNotFound, "file not found"},
      {DosError::kPathNotFound, "path not found"},
      {DosError::kTooManyOpenFiles, "too many open files"},
      {DosError::kAccessDenied, "access denied"},
      {DosError::kInvalidDrive, "invalid drive"},
      {DosError::kNoMoreFiles, "no more files"},
      {DosError::kReadFault, "read fault"},
      {DosError::kWriteFault, "write fault"},
      {DosError::kWriteProtected, "disk write-protected"},
      {DosError::kDriveNotReady, "drive not ready"},
      {DosError::kGeneralFailure, "general failure"},
  };
  for (const ErrorWords& row : kWords) {
    if (row.Error == error) return row.Words;
  }
  // An error with no row still gets words: its number after "DOS error ".
  return "DOS error " + std::to_string(static_cast<int>(error));
}

namespace {

// The host's words for `err`. No read fails with EFBIG but the refusal of a
// file larger than any description file, which says why.
std::string HostWords(int err, IoDirection direction) {
  if (err == EFBIG && direction == IoDirection::kReading) {
    // Shifting by 20 gives the limit in whole MiB and drops any remainder.
    return "larger than a description file can be (" + std::to_string(kReadableFileMax >> 20) +
           " MiB)";
  }
  return std::strerror(err);
}

}  // namespace

void FailHost(int err, IoDirection direction, std::string action, std::string path) {
  throw RunEnding::HostFailure(
      DosErrorForErrno(err, direction),
      FailureLocation{std::move(action), std::move(path), HostWords(err, direction)});
}

}  // namespace notix
