#include "dos/tree_walk_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "dos/dos.h"
#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC;

std::string HostWords(int err) { return std::strerror(err); }

std::string Joined(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return std::string(dir) + "/" + std::string(name);
}

bool IsDescFileName(std::string_view name) {
  return name.size() == kDescFileName.size() &&
         std::equal(name.begin(), name.end(), kDescFileName.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? a - ('a' - 'A') : a) == b;
         });
}

// What one directory holds that the walk needs.
struct DirectoryNames {
  std::vector<std::string> Subdirectories;
  std::optional<std::string> DescFile;  // its spelling
  int Errno = 0;                        // reading the directory failed
};

// Whether the entry `entry` of `dirFd` is a directory itself, not a link
// to one; only a file system that records no type is asked.
bool IsDirectory(int dirFd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st;
  return fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

void TakeDescFileSpelling(std::string_view name, std::optional<std::string>& spelling) {
  if (!IsDescFileName(name) || spelling == kDescFileName) return;
  if (name == kDescFileName || !spelling || name < *spelling) spelling = std::string(name);
}

DirectoryNames ReadNames(int dirFd, bool recursive) {
  DirectoryNames names;
  // The stream closes its own descriptor; the directory stays held.
  const int streamFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  DIR* stream = streamFd < 0 ? nullptr : fdopendir(streamFd);
  if (stream == nullptr) {
    names.Errno = errno;
    if (streamFd >= 0) close(streamFd);
    return names;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      names.Errno = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    TakeDescFileSpelling(name, names.DescFile);
    if (recursive && IsDirectory(dirFd, *entry)) names.Subdirectories.emplace_back(name);
  }
  closedir(stream);
  std::sort(names.Subdirectories.begin(), names.Subdirectories.end());
  return names;
}

void ReadDescFile(int dirFd, const std::string& dir, const std::string& spelling,
                  const DescFileVisitor& visitor) {
  FileImage image;
  const FileOutcome read = ReadWholeRegularFileAt(dirFd, spelling, image);
  if (read.Status == FileStatus::kHostFailed) {
    visitor.Failure(Joined(dir, spelling), HostWords(read.Errno));
  } else if (read.Done() && image.Kind == FileKind::kRegular) {
    visitor.DescFile(dir, image.Bytes);
  }
}

// Walks the directory held as `dirFd`, at `dir` below the top.
void WalkHeld(int dirFd, const std::string& dir, bool recursive, const DescFileVisitor& visitor) {
  const DirectoryNames names = ReadNames(dirFd, recursive);
  if (names.Errno != 0) visitor.Failure(dir, HostWords(names.Errno));
  if (names.DescFile) ReadDescFile(dirFd, dir, *names.DescFile, visitor);
  for (const std::string& name : names.Subdirectories) {
    const std::string path = Joined(dir, name);
    // A link swapped in since the directory was read is refused, not followed.
    const ScopedFd sub(openat(dirFd, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
    if (!sub.valid()) {
      if (errno != ENOENT) visitor.Failure(path, HostWords(errno));
      continue;
    }
    WalkHeld(sub.get(), path, recursive, visitor);
  }
}

}  // namespace

void WalkDescFiles(const std::string& topDir, bool recursive, const DescFileVisitor& visitor) {
  const ScopedFd top(open(topDir.c_str(), kDirectoryFlags));
  if (!top.valid()) {
    visitor.Failure("", HostWords(errno));
    return;
  }
  WalkHeld(top.get(), "", recursive, visitor);
}

}  // namespace notix
