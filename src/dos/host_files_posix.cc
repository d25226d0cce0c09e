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
