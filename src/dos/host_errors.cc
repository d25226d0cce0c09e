#include "dos/host_errors.h"

#include <cerrno>
#include <cstring>

namespace notix {
int DosCodeForErrno(int err, IoDirection direction) {
  switch (err) {
    case EROFS:
      return 150;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return 152;
    case EIO:
      return 162;
    case ENOSPC:
    case EDQUOT:
      return 101;
    case EACCES:
    case EPERM:
      return 5;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    default:
      return direction == IoDirection::kReading ? 100 : 101;
  }
}

std::string DosCodeWords(int code) {
  struct Words {
    int code;
    const char* words;
  };
  static constexpr Words kWords[] = {
      {2, "file not found"},    {3, "path not found"},    {4, "too many open files"},
      {5, "access denied"},     {15, "invalid drive"},    {18, "no more files"},
      {100, "read fault"},      {101, "write fault"},     {150, "disk write-protected"},
      {152, "drive not ready"}, {162, "general failure"},
  };
  for (const Words& w : kWords) {
    if (w.code == code) return w.words;
  }
  return "DOS error " + std::to_string(code);
}

void FailHost(int err, IoDirection direction, std::string action, std::string path) {
  throw RunEnding::HostFailure(
      DosCodeForErrno(err, direction),
      FailureLocation{std::move(action), std::move(path), std::strerror(err)});
}

}  // namespace notix
