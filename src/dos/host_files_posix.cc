#include "dos/host_files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "dos/run_ending.h"

namespace notix {
namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr int kNameAttempts = 100;

int RefusalForMode(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISLNK(mode)) return ELOOP;
  if (S_ISDIR(mode)) return EISDIR;
  return EINVAL;
}

class PosixByteReader : public ByteReader {
 public:
  PosixByteReader(int fd, std::string dosPath) : fd_(fd), dosPath_(std::move(dosPath)) {}
  ~PosixByteReader() override { close(fd_); }
  PosixByteReader(const PosixByteReader&) = delete;
  PosixByteReader& operator=(const PosixByteReader&) = delete;

  int Get() override {
    const int byte = Peek();
    if (byte >= 0) ++next_;
    return byte;
  }

  int Peek() override {
    if (next_ == filled_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }

 private:
  // Reads the next block; false at the end of the file.
  bool Fill() {
    if (atEnd_) return false;
    ssize_t got;
    do {
      got = read(fd_, buffer_.get(), kReadBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) FailHost(errno, IoDirection::kReading, "reading", dosPath_);
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    atEnd_ = got == 0;
    return !atEnd_;
  }

  int fd_;
  std::string dosPath_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kReadBufferSize);
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool atEnd_ = false;
};

std::string JoinHost(const std::string& dir, const std::string& name) {
  return dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + name;
}

// An 8.3 name, so that a DOS program could see it too: NTX and five hex
// digits, extension $$$.
std::string CandidateName(std::mt19937& random) {
  char name[16];
  std::snprintf(name, sizeof name, "NTX%05X.$$$", static_cast<unsigned>(random() & 0xFFFFF));
  return name;
}

}  // namespace

FileKind InspectHostPath(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kOther;
  }
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

int RefusalFor(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return 0;
  return RefusalForMode(st.st_mode);
}

int OpenRegularForReading(const std::string& hostPath, const std::string& dosPath,
                          std::unique_ptr<ByteReader>& reader) {
  // Refused before opening, as opening a device may already act on it; the
  // check after opening covers a name swapped in between.
  if (const int refusal = RefusalFor(hostPath)) return refusal;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  const int refusal = fstat(fd, &st) != 0 ? errno : RefusalForMode(st.st_mode);
  if (refusal != 0) {
    close(fd);
    return refusal;
  }
  reader = std::make_unique<PosixByteReader>(fd, dosPath);
  return 0;
}

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modifiedNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
  stamp.changedNs = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
  return stamp;
}

std::string ParentDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Whether `hostPath` is still the file `replaced` describes.
bool StillAsRead(const std::string& hostPath, const FileImage& replaced) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return replaced.kind == FileKind::kMissing;
  return replaced.kind == FileKind::kRegular && S_ISREG(st.st_mode) &&
         StampOf(st) == replaced.stamp;
}

// Creates, exclusively, a new file with a fresh name in `hostDir`, with the
// permission bits of `replacedHostPath` when that is a regular file and the
// usual ones (0666 less the umask) otherwise.
int CreateExclusiveIn(const std::string& hostDir, const std::string& replacedHostPath,
                      std::string& name, int& fd) {
  struct stat replaced;
  const bool keepMode =
      lstat(replacedHostPath.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = CandidateName(random);
    const int created = open(JoinHost(hostDir, candidate).c_str(),
                             O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (created < 0 && errno == EEXIST) continue;
    if (created < 0) return errno;
    // The umask narrowed the mode given to open; the replaced file's bits
    // are set exactly.
    if (keepMode && fchmod(created, replaced.st_mode & 07777) != 0) {
      const int err = errno;
      close(created);
      unlink(JoinHost(hostDir, candidate).c_str());
      return err;
    }
    name = candidate;
    fd = created;
    return 0;
  }
  return EEXIST;
}

}  // namespace

int ReadWholeRegularFile(const std::string& hostPath, FileImage& image) {
  image = FileImage{};
  image.kind = InspectHostPath(hostPath);
  if (image.kind != FileKind::kRegular) return 0;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) image.kind = FileKind::kMissing;
    return errno == ENOENT ? 0 : errno;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    close(fd);
    image.kind = FileKind::kOther;
    return S_ISREG(st.st_mode) ? err : 0;
  }
  image.stamp = StampOf(st);
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kReadBufferSize);
  for (;;) {
    const ssize_t got = read(fd, buffer.get(), kReadBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      close(fd);
      return err;
    }
    if (got == 0) break;
    image.bytes.append(buffer.get(), static_cast<std::size_t>(got));
  }
  close(fd);
  return 0;
}

ReplaceOutcome ReplaceRegularFile(const std::string& hostPath, std::string_view bytes,
                                  const FileImage& replaced) {
  const std::string hostDir = ParentDirectory(hostPath);
  std::string name;
  int fd = -1;
  if (const int err = CreateExclusiveIn(hostDir, hostPath, name, fd)) {
    return {err, ReplaceStep::kCreating};
  }
  const std::string tempPath = JoinHost(hostDir, name);
  const auto fail = [&](int err, ReplaceStep step) {
    if (fd >= 0) close(fd);
    unlink(tempPath.c_str());
    return ReplaceOutcome{err, step};
  };
  if (const int err = WriteAll(fd, bytes)) return fail(err, ReplaceStep::kWriting);
  if (fsync(fd) != 0) return fail(errno, ReplaceStep::kFlushing);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0 && errno != EINTR) return fail(errno, ReplaceStep::kFlushing);
  if (!StillAsRead(hostPath, replaced)) return fail(kFileChangedMeanwhile, ReplaceStep::kNone);
  if (rename(tempPath.c_str(), hostPath.c_str()) != 0) return fail(errno, ReplaceStep::kReplacing);
  if (const int err = SyncDirectory(hostDir)) return {err, ReplaceStep::kFlushingDirectory};
  return {};
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int SyncDirectory(const std::string& hostDir) {
  const int dirFd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return errno;
  int err = fsync(dirFd) == 0 ? 0 : errno;
  close(dirFd);
  // Some file systems cannot flush a directory; what was renamed in it stands all the same.
  if (err == EINVAL || err == ENOTSUP) err = 0;
  return err;
}

}  // namespace notix
