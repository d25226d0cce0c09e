#include "dos/replace_file_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

#include "dos/file_metadata_posix.h"
#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr int kNameAttempts = 100;

// What refuses a new name beside the file, or the renaming over it: a
// directory without write permission, a sticky directory and another
// user's file.
bool NotPermitted(int err) { return err == EACCES || err == EPERM; }

// Nothing was touched: the file is no longer what was read.
ReplaceOutcome Changed() { return {{FileStatus::kChangedMeanwhile}, ReplaceStep::kNone}; }

ReplaceOutcome HostFailedAt(int err, ReplaceStep step) {
  return {FileOutcome::HostFailed(err), step};
}

// A failure on a name in `dirFd`, which may have been removed meanwhile.
ReplaceOutcome FailedAt(int dirFd, int err, ReplaceStep step) {
  return {FailedIn(dirFd, err), step};
}

// Whether `name` of `dirFd` is still the file `replaced` describes (or
// still nothing); `st` is what it is now.
bool StillAsRead(int dirFd, const std::string& name, const FileImage& replaced, struct stat& st) {
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && replaced.Kind == FileKind::kMissing;
  }
  return replaced.Kind == FileKind::kRegular && S_ISREG(st.st_mode) &&
         StampOf(st) == replaced.Stamp;
}

bool StillAsRead(int dirFd, const std::string& name, const FileImage& replaced) {
  struct stat st;
  return StillAsRead(dirFd, name, replaced, st);
}

constexpr std::string_view kDotNamePrefix = ".notix-";

constexpr int kFixedDotNames = 16;

std::string DotName(unsigned number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%08X", kDotNamePrefix.data(), number);
  return name;
}

// The name a new file may stand under beside the old one at the save's
// `attempt`th try. The search never lists it: it begins with a dot (hidden)
// and is longer than a DOS name. The first tries are fixed names, and a
// save takes the first of them that is free, so that what a killed save
// left is found again by looking up those names alone, never by reading
// the whole directory. Should all of them be taken (planted by another
// user, say), random names follow, which nobody can take beforehand.
std::string DotNameToTry(int attempt, std::mt19937& random) {
  return DotName(attempt < kFixedDotNames ? static_cast<unsigned>(attempt)
                                          : static_cast<unsigned>(random()));
}

// The file that takes the old one's place. Whatever happens before it is
// in place, nothing of it stays: a file without a name goes when its
// descriptor closes, a dot name is removed.
class NewFile {
 public:
  explicit NewFile(int dirFd) : dirFd_(dirFd), random_(std::random_device{}()) {}
  ~NewFile() {
    fd_.Reset();
    if (!dotName_.empty()) unlinkat(dirFd_, dotName_.c_str(), 0);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  int fd() const { return fd_.get(); }

  // Creates the file with `mode` (less the umask): without a name, or under
  // a dot name where the file system cannot make one without.
  int Create(mode_t mode) {
    fd_ = ScopedFd(openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd_.valid()) return 0;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int attempt = 0; attempt < kFixedDotNames + kNameAttempts; ++attempt) {
      const std::string candidate = DotNameToTry(attempt, random_);
      fd_ = ScopedFd(openat(dirFd_, candidate.c_str(),
                            O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd_.valid()) {
        dotName_ = candidate;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // Puts the complete file under `name`, where nothing stands: EEXIST when
  // something does.
  int PutWhereNothingIs(const std::string& name) {
    if (dotName_.empty()) return LinkAs(name);
    if (renameat2(dirFd_, dotName_.c_str(), dirFd_, name.c_str(), RENAME_NOREPLACE) == 0) {
      dotName_.clear();
      return 0;
    }
    if (errno != EINVAL) return errno;
    // A file system that renames no other way: a second name, and the dot
    // name goes.
    return linkat(dirFd_, dotName_.c_str(), dirFd_, name.c_str(), 0) == 0 ? 0 : errno;
  }

  // Gives the complete file a dot name beside the old one, if it has none.
  int LinkUnderDotName() {
    for (int attempt = 0; attempt < kFixedDotNames + kNameAttempts && dotName_.empty(); ++attempt) {
      const std::string candidate = DotNameToTry(attempt, random_);
      const int err = LinkAs(candidate);
      if (err == 0) dotName_ = candidate;
      if (err != 0 && err != EEXIST) return err;
    }
    return dotName_.empty() ? EEXIST : 0;
  }

  // Renames the file from its dot name over `name`.
  int RenameOver(const std::string& name) {
    if (renameat(dirFd_, dotName_.c_str(), dirFd_, name.c_str()) != 0) return errno;
    dotName_.clear();
    return 0;
  }

 private:
  // Links the file without a name in under `name`.
  int LinkAs(const std::string& name) {
    if (linkat(AT_FDCWD, ProcPathOf(fd_.get()).c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      return 0;
    }
    const int err = errno;
    // Without /proc, only a process that may read any file may link it.
    if (err == ENOENT && linkat(fd_.get(), "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return err;
  }

  int dirFd_;
  std::mt19937 random_;
  ScopedFd fd_;
  std::string dotName_;
};

// While it lives, the signals that end or stop the run wait: a file
// written in place is whole, old or new, before one of them can act (only
// kill -9 cannot be held back). The list's handlers then note the stop,
// and the script commands end as the signal says, once the file is whole.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// While it lives, a write past the file size limit fails (EFBIG), so that
// the old content can be put back, instead of killing the process.
class FileSizeLimitFails {
 public:
  FileSizeLimitFails() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeLimitFails() { sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeLimitFails(const FileSizeLimitFails&) = delete;
  FileSizeLimitFails& operator=(const FileSizeLimitFails&) = delete;

 private:
  struct sigaction previous_ {};
};

// How a replacement beside the old file ended.
struct Attempt {
  ReplaceOutcome Outcome;
  bool InPlaceInstead = false;  // nothing may be created or renamed beside the file
};

// A step beside an old file failed: where that was not permitted, the old
// file is written in place instead.
Attempt FailedBeside(int dirFd, int err, ReplaceStep step) {
  return {FailedAt(dirFd, err, step), NotPermitted(err)};
}

// The new content in a new file, put in the old one's place; `old` is the
// old file, null when there is none.
Attempt ReplaceBeside(int dirFd, const std::string& name, std::string_view bytes,
                      const FileImage& replaced, const struct stat* old) {
  NewFile file(dirFd);
  // A new description file gets the usual mode; a replacement the old
  // file's, once it has the old file's owner.
  if (const int err = file.Create(old != nullptr ? 0600 : 0666)) {
    if (old == nullptr) return {FailedAt(dirFd, err, ReplaceStep::kCreating)};
    return FailedBeside(dirFd, err, ReplaceStep::kCreating);
  }
  if (const int err = WriteAllAt(file.fd(), bytes, 0)) {
    return {FailedAt(dirFd, err, ReplaceStep::kWriting)};
  }
  if (old != nullptr) {
    const FileOutcome kept = KeepMetadata(dirFd, name, *old, file.fd());
    if (kept.Status == FileStatus::kChangedMeanwhile) return {Changed()};
    if (!kept.Done()) return FailedBeside(dirFd, kept.Errno, ReplaceStep::kCreating);
  }
  if (fsync(file.fd()) != 0) return {FailedAt(dirFd, errno, ReplaceStep::kFlushing)};
  if (old == nullptr) {
    // Linking where nothing stands cannot replace what another program
    // put there meanwhile.
    if (!StillAsRead(dirFd, name, replaced)) return {Changed()};
    const int err = file.PutWhereNothingIs(name);
    if (err == EEXIST) return {Changed()};
    if (err != 0) return {FailedAt(dirFd, err, ReplaceStep::kReplacing)};
  } else {
    if (const int err = file.LinkUnderDotName()) {
      return FailedBeside(dirFd, err, ReplaceStep::kReplacing);
    }
    // As late as can be: another program's change is never overwritten.
    if (!StillAsRead(dirFd, name, replaced)) return {Changed()};
    if (const int err = file.RenameOver(name)) {
      return FailedBeside(dirFd, err, ReplaceStep::kReplacing);
    }
  }
  // Some file systems cannot flush a directory; what was renamed in it
  // stands all the same.
  if (fsync(dirFd) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return {HostFailedAt(errno, ReplaceStep::kFlushingDirectory)};
  }
  return {};
}

// While a file is written in place: puts its old content back unless the
// new content was written whole.
class InPlaceRestore {
 public:
  InPlaceRestore(int fd, std::string_view old) : fd_(fd), old_(old) {}
  ~InPlaceRestore() {
    if (done_ || !touched_) return;
    if (contentTouched_) WriteAllAt(fd_, old_, 0, StopCheck::kToTheEnd);
    [[maybe_unused]] const int truncated = ftruncate(fd_, static_cast<off_t>(old_.size()));
    fsync(fd_);
  }
  InPlaceRestore(const InPlaceRestore&) = delete;
  InPlaceRestore& operator=(const InPlaceRestore&) = delete;

  void GrowsPastTheOldEnd() { touched_ = true; }
  void OldContentTouched() { touched_ = contentTouched_ = true; }
  void Done() { done_ = true; }

 private:
  int fd_;
  std::string_view old_;
  bool touched_ = false;
  bool contentTouched_ = false;
  bool done_ = false;
};

// Reserves the space the new content needs before the old content is
// touched, so that a full disk leaves the old file whole.
int ReserveSpace(int fd, std::string_view bytes, off_t oldSize, InPlaceRestore& restore) {
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (newSize <= oldSize) return 0;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // The file system reserves nothing: the part past the old end is written
  // first, which claims its space.
  restore.GrowsPastTheOldEnd();
  return WriteAllAt(fd, bytes.substr(static_cast<std::size_t>(oldSize)), oldSize);
}

// New content keeps no set-user-ID or set-group-ID bit, as with a new
// file. A process that may not change the mode is no privileged one, and
// its writes cleared the bits that matter already.
void DropSetIdBits(int fd, mode_t mode) {
  constexpr mode_t kSetId = S_ISUID | S_ISGID;
  if ((mode & kSetId) != 0) fchmod(fd, mode & 07777 & ~kSetId);
}

// Cuts off the old content's rest where the new content is shorter. Until
// the cut, Ctrl-Z bytes right after the new content end its reading
// there: a Ctrl-Z at the start of a line stops a description file's
// reader, and the third of three stands at a line start whatever the new
// content ends with. So no old line shows after the new content, even
// when the process dies between the writing and the cut.
int CutOldRest(int fd, std::string_view bytes, off_t oldSize) {
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (newSize < oldSize) {
    constexpr std::string_view kStops = "\x1A\x1A\x1A";
    const auto count = static_cast<std::size_t>(std::min<off_t>(kStops.size(), oldSize - newSize));
    if (const int err = WriteAllAt(fd, kStops.substr(0, count), newSize)) return err;
    // On the disk before the cut, which could otherwise come first.
    if (fdatasync(fd) != 0) return errno;
  }
  return ftruncate(fd, newSize) == 0 ? 0 : errno;
}

// Whether the process may write a file of `size` bytes. Below a file size
// limit, a write in place would stop midway, and putting the old content
// back with it: such a write is not begun.
bool WithinFileSizeLimit(off_t size) {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// Writes the new content into the old file itself.
ReplaceOutcome WriteInPlace(int dirFd, const std::string& name, std::string_view bytes,
                            const FileImage& replaced) {
  // Looked at just before opening, as opening a device may act on it.
  if (!StillAsRead(dirFd, name, replaced)) return Changed();
  ScopedFd fd(
      openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    if (!StillAsRead(dirFd, name, replaced)) return Changed();
    return FailedAt(dirFd, err, ReplaceStep::kOpeningInPlace);
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return FailedAt(dirFd, errno, ReplaceStep::kOpeningInPlace);
  if (!S_ISREG(st.st_mode) || StampOf(st) != replaced.Stamp) return Changed();
  if (!WithinFileSizeLimit(std::max(st.st_size, static_cast<off_t>(bytes.size())))) {
    return HostFailedAt(EFBIG, ReplaceStep::kWriting);
  }
  const HeldSignals held;
  InPlaceRestore restore(fd.get(), replaced.Bytes);
  if (const int err = ReserveSpace(fd.get(), bytes, st.st_size, restore)) {
    return HostFailedAt(err, ReplaceStep::kWriting);
  }
  restore.OldContentTouched();
  if (const int err = WriteAllAt(fd.get(), bytes, 0)) {
    return HostFailedAt(err, ReplaceStep::kWriting);
  }
  if (const int err = CutOldRest(fd.get(), bytes, st.st_size)) {
    return HostFailedAt(err, ReplaceStep::kWriting);
  }
  DropSetIdBits(fd.get(), st.st_mode);
  if (fsync(fd.get()) != 0) return HostFailedAt(errno, ReplaceStep::kFlushing);
  restore.Done();
  return {};
}

// Removes the files that saves of killed NOTIX processes left in `dirFd`
// under a dot name: regular files only. Called with the directory locked,
// when no live save can own one.
//
// A save took the first free of the fixed dot names, so a leftover stands
// only where every name before it stood then. The first missing name ends
// the look; a name something else holds (a directory, a link, a file that
// cannot be removed) does not, as a save went on past it too. A save that
// found every fixed name taken and was killed leaves a random name behind,
// hidden, which no save reads the directory to find.
void RemoveLeftovers(int dirFd) {
  for (int index = 0; index < kFixedDotNames; ++index) {
    const std::string name = DotName(static_cast<unsigned>(index));
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;
      continue;
    }
    if (S_ISREG(st.st_mode)) unlinkat(dirFd, name.c_str(), 0);  // a failure leaves it for later
  }
}

}  // namespace

ReplaceOutcome ReplaceRegularFileAt(int dirFd, const std::string& name, std::string_view bytes,
                                    const FileImage& replaced) {
  if (DirectoryRemoved(dirFd)) return {{FileStatus::kDirectoryRemoved}, ReplaceStep::kCreating};
  struct stat old;
  if (!StillAsRead(dirFd, name, replaced, old)) return Changed();
  const bool oldExists = replaced.Kind == FileKind::kRegular;
  // The owner's write permission is the owner's to give: a rename over the
  // file, and root, would not ask for it.
  if (oldExists && (old.st_mode & S_IWUSR) == 0) return HostFailedAt(EACCES, ReplaceStep::kNone);
  const FileSizeLimitFails limitFails;
  if (oldExists && old.st_nlink > 1) {
    if (!WritableThroughItsNames(dirFd, old)) {
      return {{FileStatus::kForeignLinks}, ReplaceStep::kNone};
    }
    // Every name of a file with several keeps showing the same content.
    return WriteInPlace(dirFd, name, bytes, replaced);
  }
  const Attempt beside = ReplaceBeside(dirFd, name, bytes, replaced, oldExists ? &old : nullptr);
  if (!beside.InPlaceInstead) return beside.Outcome;
  return WriteInPlace(dirFd, name, bytes, replaced);
}

int LockForReplacingAt(int dirFd, std::chrono::milliseconds wait, ScopedFd& lock) {
  // A descriptor of its own: the lock lasts as long as it is open.
  ScopedFd fd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::minstd_rand random(std::random_device{}());
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system that locks nothing: saves go on unlocked, merged as
    // with any program that does not lock.
    if (errno != EWOULDBLOCK) return 0;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    EndRunIfStopRequested();
    // Waiters that look at different moments do not all pile up together.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 19));
  }
  RemoveLeftovers(fd.get());
  lock = std::move(fd);
  return 0;
}

}  // namespace notix
