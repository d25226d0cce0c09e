#include "dos/host_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "codepage/lower_case.h"
#include "dos/host_errors.h"
#include "dos/host_names.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

constexpr int kReadOnlyFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int RefusalForMode(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISLNK(mode)) return ELOOP;
  if (S_ISDIR(mode)) return EISDIR;
  return EINVAL;
}

// Reads one block, going on after interruptions: the byte count, or -1
// with errno set. A requested stop ends the run first.
ssize_t ReadBlock(int fd, char* buffer) {
  EndRunIfStopRequested();
  ssize_t got;
  do {
    got = read(fd, buffer, kFileBlockSize);
  } while (got < 0 && errno == EINTR);
  return got;
}

class PosixByteReader : public ByteReader {
 public:
  PosixByteReader(ScopedFd fd, std::string dosPath)
      : fd_(std::move(fd)), dosPath_(std::move(dosPath)) {}

  int Get() override {
    const int byte = Peek();
    if (byte >= 0) ++next_;
    return byte;
  }

  int Peek() override {
    if (next_ == filled_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[next_]);
  }

  std::string_view Ahead() override {
    if (next_ == filled_ && !Fill()) return {};
    return {buffer_.get() + next_, filled_ - next_};
  }

  void Skip(std::size_t count) override { next_ += std::min(count, filled_ - next_); }

 private:
  // Reads the next block; false at the end of the file.
  bool Fill() {
    if (atEnd_) return false;
    const ssize_t got = ReadBlock(fd_.get(), buffer_.get());
    if (got < 0) FailHost(errno, IoDirection::kReading, "reading", dosPath_);
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
    atEnd_ = got == 0;
    // A file that grows while it is read is no description file either.
    total_ += filled_;
    if (total_ > kReadableFileMax) FailHost(EFBIG, IoDirection::kReading, "reading", dosPath_);
    return !atEnd_;
  }

  ScopedFd fd_;
  std::string dosPath_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kFileBlockSize);
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  uint64_t total_ = 0;
  bool atEnd_ = false;
};

// Opens the regular file `name` of `dirFd` for reading. A name that is not
// a regular file is refused before opening, as opening a device may
// already act on it; the check after opening covers a name swapped in
// between.
int OpenRegular(int dirFd, const std::string& name, ScopedFd& fd, struct stat& st) {
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (const int refusal = RefusalForMode(st.st_mode)) return refusal;
  fd = ScopedFd(openat(dirFd, name.c_str(), kReadOnlyFlags));
  if (!fd.valid()) return errno;
  if (fstat(fd.get(), &st) != 0) return errno;
  return RefusalForMode(st.st_mode);
}

}  // namespace

OtherSpelling::OtherSpelling(const std::string& component, NameEncoding encoding)
    : encoding_(encoding),
      wanted_(CaseFolded(component, encoding)),
      wantedBytes_(AsciiLowerCase(component)) {}

void OtherSpelling::Consider(std::string_view name) {
  // A name's DOS text is never longer than the name: a name too short for
  // both forms is passed over before any conversion, as most are.
  if (name.size() < std::min(wanted_.size(), wantedBytes_.size())) return;
  const bool sameName = DosTextOf(name, encoding_, dosText_) && dosText_.size() == wanted_.size() &&
                        CaseFolded(dosText_, encoding_) == wanted_;
  const bool sameBytes = encoding_ != NameEncoding::kBytes && name.size() == wantedBytes_.size() &&
                         AsciiLowerCase(name) == wantedBytes_;
  if (!sameName && !sameBytes) return;
  if (!best_ || name < *best_) best_ = std::string(name);
}

std::optional<std::string> FindHostSpellingAt(int dirFd, const std::string& component,
                                              NameEncoding encoding, const OtherSpelling* seen) {
  struct stat st;
  if (component.empty()) return component;
  const std::string spelled = HostSpellingOf(component, encoding);
  if (fstatat(dirFd, spelled.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return spelled;
  if (spelled != component && fstatat(dirFd, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return component;
  }
  // A search pattern ("*.txt") names no entry but one spelled exactly so:
  // not worth reading a whole directory for.
  if (component.find_first_of("*?") != std::string::npos) return std::nullopt;
  if (seen != nullptr) return seen->Best();
  // A descriptor of its own: the held one's position is never moved.
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  DIR* stream = fdopendir(listFd);
  if (stream == nullptr) {
    close(listFd);
    return std::nullopt;
  }
  OtherSpelling other(component, encoding);
  while (const dirent* entry = readdir(stream)) other.Consider(entry->d_name);
  closedir(stream);
  return other.Best();
}

std::vector<bool> CaseTwinsAt(int dirFd, const std::vector<std::string_view>& hostNames,
                              NameEncoding encoding) {
  std::vector<bool> twins(hostNames.size(), false);
  // A descriptor of its own: the held one's position is never moved.
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return twins;
  DIR* stream = fdopendir(listFd);
  if (stream == nullptr) {
    close(listFd);
    return twins;
  }
  std::unordered_map<std::string, std::vector<std::size_t>> byKey;  // key -> names asked
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    byKey[CaseKey(hostNames[i], encoding)].push_back(i);
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    const auto asked = byKey.find(CaseKey(name, encoding));
    if (asked == byKey.end()) continue;
    for (std::size_t i : asked->second) {
      if (name != hostNames[i]) twins[i] = true;
    }
  }
  closedir(stream);
  return twins;
}

bool DirectoryRemoved(int dirFd) {
  struct stat st;
  return fstat(dirFd, &st) == 0 && st.st_nlink == 0;
}

FileKind InspectAt(int dirFd, const std::string& name) {
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kOther;
  }
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

int OpenRegularForReadingAt(int dirFd, const std::string& name, const std::string& dosPath,
                            std::unique_ptr<ByteReader>& reader) {
  ScopedFd fd;
  struct stat st;
  if (const int err = OpenRegular(dirFd, name, fd, st)) return err;
  if (static_cast<uint64_t>(st.st_size) > kReadableFileMax) return EFBIG;
  reader = std::make_unique<PosixByteReader>(std::move(fd), dosPath);
  return 0;
}

FileOutcome FailedIn(int dirFd, int err) {
  if (err == ENOENT && DirectoryRemoved(dirFd)) return {FileStatus::kDirectoryRemoved};
  return FileOutcome::HostFailed(err);
}

FileOutcome ReadWholeRegularFileAt(int dirFd, const std::string& name, FileImage& image) {
  image = FileImage{};
  if (DirectoryRemoved(dirFd)) return {FileStatus::kDirectoryRemoved};
  ScopedFd fd;
  struct stat st;
  if (const int err = OpenRegular(dirFd, name, fd, st)) {
    // Nothing under the name is no failure, but in a directory that is gone.
    if (err == ENOENT) {
      return DirectoryRemoved(dirFd) ? FileOutcome{FileStatus::kDirectoryRemoved} : FileOutcome{};
    }
    if (err == ELOOP || err == EISDIR || err == EINVAL) {
      image.Kind = FileKind::kOther;
      return {};
    }
    image.Kind = FileKind::kRegular;
    return FileOutcome::HostFailed(err);
  }
  image.Kind = FileKind::kRegular;
  image.Stamp = StampOf(st);
  if (static_cast<uint64_t>(st.st_size) > kReadableFileMax) return FileOutcome::HostFailed(EFBIG);
  // Room for what the file holds now, so that a large file is not copied
  // over and over as it grows.
  image.Bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kFileBlockSize);
  for (;;) {
    const ssize_t got = ReadBlock(fd.get(), buffer.get());
    if (got < 0) return FileOutcome::HostFailed(errno);
    if (got == 0) return {};
    image.Bytes.append(buffer.get(), static_cast<std::size_t>(got));
    if (image.Bytes.size() > kReadableFileMax) return FileOutcome::HostFailed(EFBIG);
  }
}

bool WritableThroughItsNames(int dirFd, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
  struct stat dir;
  return fstat(dirFd, &dir) == 0 && dir.st_uid == st.st_uid;
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = static_cast<uint64_t>(st.st_size);
  stamp.ModifiedNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
  stamp.ChangedNs = st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
  return stamp;
}

int WriteAllAt(int fd, std::string_view bytes, off_t offset, StopCheck stopCheck) {
  while (!bytes.empty()) {
    if (stopCheck == StopCheck::kStoppable) EndRunIfStopRequested();
    const std::size_t block = std::min(bytes.size(), kFileBlockSize);
    const ssize_t written = pwrite(fd, bytes.data(), block, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

}  // namespace notix
