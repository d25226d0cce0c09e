#include "dos/file_moves_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "dos/file_metadata_posix.h"
#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

// Hidden, and never one of the saves' own names, which their clean-up
// removes: a copy under way in a directory a save locks is left alone.
constexpr std::string_view kCopyPrefix = ".notix-copy-";
constexpr int kNameAttempts = 100;
// Directories above a destination looked at before it is taken to lie
// outside the source: deeper than any path the kernel resolves.
constexpr int kMaxDepth = 4096;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Below(const std::string& entry, const std::string& name) {
  return entry.empty() ? name : entry + "/" + name;
}

// Whether the directory open as `dirFd` is the directory `dir` or lies
// below it: a copy into it would copy itself without end, and the kernel
// refuses to move it there.
bool LiesWithin(int dirFd, const struct stat& dir) {
  ScopedFd at(openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (int depth = 0; at.valid() && depth < kMaxDepth; ++depth) {
    struct stat here;
    struct stat above;
    if (fstat(at.get(), &here) != 0) return false;
    if (SameFile(here, dir)) return true;
    ScopedFd up(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up.valid() || fstat(up.get(), &above) != 0 || SameFile(above, here)) return false;
    at = std::move(up);
  }
  return false;
}

// Why the operation of `fromName` of `fromDir` (described into `from`)
// onto `toName` of `toDir` is not done, or nothing when it goes ahead.
std::optional<MoveOutcome> Refusal(int fromDir, const std::string& fromName, struct stat& from,
                                   int toDir, const std::string& toName, Clash clash) {
  if (fstatat(fromDir, fromName.c_str(), &from, AT_SYMLINK_NOFOLLOW) != 0) {
    return MoveOutcome::FailedAt(MoveStep::kLooking, errno);
  }
  struct stat to;
  if (fstatat(toDir, toName.c_str(), &to, AT_SYMLINK_NOFOLLOW) == 0) {
    if (SameFile(from, to)) return MoveOutcome::NotDone(MoveStatus::kSameFile);
    if (clash == Clash::kKeep) return MoveOutcome::NotDone(MoveStatus::kKept);
  } else if (errno != ENOENT) {
    return MoveOutcome::FailedAt(MoveStep::kLooking, errno);
  }
  if (S_ISDIR(from.st_mode) && LiesWithin(toDir, from))
    return MoveOutcome::NotDone(MoveStatus::kIntoItself);
  return std::nullopt;
}

// Renames `fromName` of `fromDir` to `toName` of `toDir`, over what stands
// there (kReplace) or never (kKeep: EEXIST then). 0, or the errno value.
int RenameAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
             Clash clash) {
  if (clash == Clash::kReplace) {
    return renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0 ? 0 : errno;
  }
  if (renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // A file system that cannot refuse in the rename itself (EINVAL; a
  // directory moved into itself was refused before): looked at first, so
  // only another program acting in between can be overwritten.
  struct stat st;
  if (fstatat(toDir, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int EntryNamesAt(int dirFd, std::vector<std::string>& names) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return errno;
  DIR* stream = fdopendir(listFd);
  if (stream == nullptr) {
    const int err = errno;
    close(listFd);
    return err;
  }
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int err = errno;
  closedir(stream);
  return err;
}

namespace {

// Whose tree is removed: the user's source after its move, taken as it
// is, or a copy of NOTIX's own, whose read-only directories are opened up
// to empty them.
enum class Tree { kSource, kOwnCopy };

// Removes `name` of `dirFd`, a directory with everything in it, never
// through a symbolic link. 0, or the errno value, with `entry` the path
// (`path` is `name`'s) that could not be removed.
int RemoveTreeAt(int dirFd, const std::string& name, const std::string& path, std::string& entry,
                 Tree tree = Tree::kSource) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    entry = path;
    return errno;
  }
  if (S_ISDIR(st.st_mode)) {
    ScopedFd dir(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.valid() && tree == Tree::kOwnCopy) fchmod(dir.get(), S_IRWXU);
    std::vector<std::string> names;
    int err = dir.valid() ? EntryNamesAt(dir.get(), names) : errno;
    for (const std::string& child : names) {
      if (err != 0) break;
      err = RemoveTreeAt(dir.get(), child, Below(path, child), entry, tree);
      if (err != 0) return err;
    }
    if (err != 0 || unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
      entry = path;
      return err != 0 ? err : errno;
    }
    return 0;
  }
  if (unlinkat(dirFd, name.c_str(), 0) != 0) {
    entry = path;
    return errno;
  }
  return 0;
}

// Copies the data of `src` to `dst`, block by block.
int CopyData(int src, int dst) {
  bool copiedAny = false;
  for (;;) {
    EndRunIfStopRequested();
    const ssize_t copied = copy_file_range(src, nullptr, dst, nullptr, 16 * kFileBlockSize, 0);
    if (copied == 0) return 0;
    if (copied > 0) {
      copiedAny = true;
      continue;
    }
    if (errno == EINTR) continue;
    // A kernel or file system that cannot copy between these files itself.
    const bool unsupported =
        errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP;
    if (!unsupported || copiedAny) return errno;
    break;
  }
  std::vector<char> block(kFileBlockSize);
  off_t offset = 0;
  for (;;) {
    EndRunIfStopRequested();
    const ssize_t got = read(src, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    const std::size_t size = static_cast<std::size_t>(got);
    if (const int err = WriteAllAt(dst, std::string_view(block.data(), size), offset)) return err;
    offset += got;
  }
}

// Gives the copy open as `dstFd` the owner, permission bits, extended
// attributes and times of `from` (open as `srcFd`), the owner where the
// process may give it: otherwise the copy is the user's, and a file loses
// its set-user-ID and set-group-ID bits, as cp -a does.
int KeepWhatItHad(int srcFd, const struct stat& from, int dstFd, XattrKind kind) {
  const bool owned = fchown(dstFd, from.st_uid, from.st_gid) == 0;
  if (const int err = CopyXattrs(ProcPathOf(srcFd), dstFd, kind)) return err;
  mode_t mode = from.st_mode & 07777;
  if (!owned && kind == XattrKind::kFile) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  // The mode after the ACL, which rewrites the group bits.
  if (fchmod(dstFd, mode) != 0) return errno;
  const struct timespec times[2] = {from.st_atim, from.st_mtim};
  futimens(dstFd, times);  // times another user's file keeps are no reason to fail
  return 0;
}

// The owner and times of a copy that cannot be opened (a symbolic link, a
// FIFO, a device), and its mode where it has one.
void KeepWhatItHadAt(int dirFd, const std::string& name, const struct stat& from) {
  const bool owned =
      fchownat(dirFd, name.c_str(), from.st_uid, from.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
  if (!S_ISLNK(from.st_mode)) {
    mode_t mode = from.st_mode & 07777;
    if (!owned) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    fchmodat(dirFd, name.c_str(), mode, 0);
  }
  const struct timespec times[2] = {from.st_atim, from.st_mtim};
  utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

int CopyEntry(int fromDir, const std::string& fromName, const struct stat& from, int toDir,
              const std::string& toName, const std::string& path, std::string& entry);

int CopyRegular(int fromDir, const std::string& fromName, const struct stat& from, int toDir,
                const std::string& toName) {
  ScopedFd src(
      openat(fromDir, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat now;
  if (!src.valid()) return errno;
  // Replaced by something else since it was looked at: not what was meant.
  if (fstat(src.get(), &now) != 0 || !SameFile(now, from) || !S_ISREG(now.st_mode)) return EAGAIN;
  // Readable by its owner alone until it is whole and has its own mode.
  ScopedFd dst(openat(toDir, toName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR));
  if (!dst.valid()) return errno;
  if (const int err = CopyData(src.get(), dst.get())) return err;
  if (const int err = KeepWhatItHad(src.get(), now, dst.get(), XattrKind::kFile)) return err;
  return fsync(dst.get()) == 0 ? 0 : errno;
}

int CopyDirectory(int fromDir, const std::string& fromName, const struct stat& from, int toDir,
                  const std::string& toName, const std::string& path, std::string& entry) {
  ScopedFd src(openat(fromDir, fromName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat now;
  if (!src.valid()) return errno;
  if (fstat(src.get(), &now) != 0 || !SameFile(now, from)) return EAGAIN;
  if (mkdirat(toDir, toName.c_str(), S_IRWXU) != 0) return errno;
  ScopedFd dst(openat(toDir, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dst.valid()) return errno;
  std::vector<std::string> names;
  if (const int err = EntryNamesAt(src.get(), names)) return err;
  for (const std::string& name : names) {
    const std::string below = Below(path, name);
    struct stat st;
    if (fstatat(src.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      entry = below;
      return errno;
    }
    if (const int err = CopyEntry(src.get(), name, st, dst.get(), name, below, entry)) return err;
  }
  // Its own mode and times once its entries are in: a read-only directory
  // takes none, and each one added would change the times.
  if (const int err = KeepWhatItHad(src.get(), now, dst.get(), XattrKind::kDirectory)) return err;
  return fsync(dst.get()) == 0 ? 0 : errno;
}

int CopyLink(int fromDir, const std::string& fromName, const struct stat& from, int toDir,
             const std::string& toName) {
  std::string target(static_cast<std::size_t>(from.st_size) + 1, '\0');
  const ssize_t size = readlinkat(fromDir, fromName.c_str(), target.data(), target.size());
  if (size < 0) return errno;
  // Longer than it was when looked at: changed meanwhile.
  if (static_cast<std::size_t>(size) >= target.size()) return EAGAIN;
  target.resize(static_cast<std::size_t>(size));
  if (symlinkat(target.c_str(), toDir, toName.c_str()) != 0) return errno;
  KeepWhatItHadAt(toDir, toName, from);
  return 0;
}

// A FIFO, a device or a socket: made anew, as cp -a makes them.
int CopySpecial(const struct stat& from, int toDir, const std::string& toName) {
  if (mknodat(toDir, toName.c_str(), from.st_mode & (S_IFMT | S_IRWXU), from.st_rdev) != 0) {
    return errno;
  }
  KeepWhatItHadAt(toDir, toName, from);
  return 0;
}

// Copies `fromName` of `fromDir`, which `from` describes, to `toName` of
// `toDir`, where nothing stands. `path` is its path below the top of the
// copy; a failure names the entry in `entry` unless it is set already.
int CopyEntry(int fromDir, const std::string& fromName, const struct stat& from, int toDir,
              const std::string& toName, const std::string& path, std::string& entry) {
  int err = 0;
  if (S_ISREG(from.st_mode)) {
    err = CopyRegular(fromDir, fromName, from, toDir, toName);
  } else if (S_ISDIR(from.st_mode)) {
    err = CopyDirectory(fromDir, fromName, from, toDir, toName, path, entry);
  } else if (S_ISLNK(from.st_mode)) {
    err = CopyLink(fromDir, fromName, from, toDir, toName);
  } else {
    err = CopySpecial(from, toDir, toName);
  }
  if (err != 0 && entry.empty()) entry = path;
  return err;
}

// The copy under way, under a hidden name beside its destination; removed
// with all of it unless it was put in place.
class CopyBeside {
 public:
  explicit CopyBeside(int dirFd) : dirFd_(dirFd) {}
  ~CopyBeside() {
    if (name_.empty()) return;
    Remove();
  }
  CopyBeside(const CopyBeside&) = delete;
  CopyBeside& operator=(const CopyBeside&) = delete;

  // Copies `fromName` of `fromDir` under a new hidden name.
  int Make(int fromDir, const std::string& fromName, const struct stat& from, std::string& entry) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%08X", kCopyPrefix.data(),
                    static_cast<unsigned>(random()));
      entry.clear();
      int err = 0;
      try {
        err = CopyEntry(fromDir, fromName, from, dirFd_, name, "", entry);
      } catch (...) {
        // Stopped from outside in the middle: what the copy made so far is
        // its own, and goes with it.
        name_ = name;
        throw;
      }
      // Another name stands there: it is not ours to remove.
      if (err == EEXIST && entry.empty()) continue;
      name_ = name;
      if (err != 0) Remove();
      return err;
    }
    return EEXIST;
  }

  // Puts the copy under `toName`.
  int Place(const std::string& toName, Clash clash) {
    const int err = RenameAt(dirFd_, name_, dirFd_, toName, clash);
    if (err == 0) name_.clear();
    return err;
  }

 private:
  void Remove() {
    std::string ignored;
    RemoveTreeAt(dirFd_, name_, "", ignored, Tree::kOwnCopy);
    name_.clear();
  }

  int dirFd_;
  std::string name_;
};

// For the length of a copy, a stop from outside (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT) is noted and ends the run between two blocks of data, so that
// the copy under way is removed rather than left behind half made. A
// signal that already has a handler (the terminal's) or is ignored (under
// nohup) is left as it is.
class StopsBetweenBlocks {
 public:
  StopsBetweenBlocks() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction current {};
      if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction stop {};
      stop.sa_handler = +[](int signal) { RequestStop(signal); };
      sigemptyset(&stop.sa_mask);
      installed_[i] = sigaction(kSignals[i], &stop, &previous_[i]) == 0;
    }
  }
  ~StopsBetweenBlocks() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (installed_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  StopsBetweenBlocks(const StopsBetweenBlocks&) = delete;
  StopsBetweenBlocks& operator=(const StopsBetweenBlocks&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  std::array<struct sigaction, 4> previous_{};
  std::array<bool, 4> installed_{};
};

MoveOutcome CopyWhole(int fromDir, const std::string& fromName, int toDir,
                      const std::string& toName, Clash clash) {
  struct stat from;
  if (std::optional<MoveOutcome> refused = Refusal(fromDir, fromName, from, toDir, toName, clash)) {
    return *refused;
  }
  CopyBeside copy(toDir);
  std::string entry;
  if (const int err = copy.Make(fromDir, fromName, from, entry)) {
    return MoveOutcome::FailedAt(MoveStep::kCopying, err, entry);
  }
  if (const int err = copy.Place(toName, clash)) {
    if (err == EEXIST && clash == Clash::kKeep) return MoveOutcome::NotDone(MoveStatus::kKept);
    return MoveOutcome::FailedAt(MoveStep::kPlacing, err);
  }
  if (fsync(toDir) != 0) return MoveOutcome::FailedAt(MoveStep::kFlushing, errno);
  return {};
}

}  // namespace

bool IsDirectoryAt(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

MoveOutcome CopyAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   Clash clash) {
  MoveOutcome copied;
  {
    const StopsBetweenBlocks stops;
    copied = CopyWhole(fromDir, fromName, toDir, toName, clash);
  }
  // A stop that came after the last block: the copy is whole and in place.
  EndRunIfStopRequested();
  return copied;
}

MoveOutcome MoveAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   Clash clash) {
  struct stat from;
  if (std::optional<MoveOutcome> refused = Refusal(fromDir, fromName, from, toDir, toName, clash)) {
    return *refused;
  }
  const int err = RenameAt(fromDir, fromName, toDir, toName, clash);
  if (err == 0) return {};
  if (err == EEXIST && clash == Clash::kKeep) return MoveOutcome::NotDone(MoveStatus::kKept);
  if (err != EXDEV) return MoveOutcome::FailedAt(MoveStep::kRenaming, err);
  // Across file systems: the source goes only once its copy is complete,
  // flushed and in place; a stop that comes after that ends the run once
  // the source is gone, so that the move is never half done.
  MoveOutcome moved;
  {
    const StopsBetweenBlocks stops;
    moved = CopyWhole(fromDir, fromName, toDir, toName, clash);
    std::string entry;
    if (moved.Done()) {
      if (const int removeErr = RemoveTreeAt(fromDir, fromName, "", entry)) {
        moved = MoveOutcome::FailedAt(MoveStep::kRemovingSource, removeErr, entry);
      }
    }
  }
  EndRunIfStopRequested();
  return moved;
}

MoveOutcome RemoveAt(int dirFd, const std::string& name) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return MoveOutcome::FailedAt(MoveStep::kLooking, errno);
  }
  const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
  if (unlinkat(dirFd, name.c_str(), flags) != 0)
    return MoveOutcome::FailedAt(MoveStep::kRemoving, errno);
  return {};
}

}  // namespace notix
