#include "dos/attributes_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos.h"
#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

constexpr char kXattrName[] = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

bool RefusesUserXattrs(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x22" (a trailing NUL allowed) gives 0x22; any other form, such as
// Samba's newer binary records, gives nothing.
std::optional<uint8_t> ParseDosAttrib(const char* text, ssize_t length) {
  while (length > 0 && text[length - 1] == '\0') --length;
  if (length < 3 || length > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return std::nullopt;
  }
  int value = 0;
  for (ssize_t i = 2; i < length; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

// getxattrat(2), Linux 6.13 on: an attribute of a directory's entry by
// its name alone, without the walk through /proc/self/fd that costs three
// times a stat of each file a scan lists. The headers of older systems
// know neither the call nor its argument.
#if defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kGetxattratCall = 464;  // the same number on these
#else
constexpr long kGetxattratCall = -1;
#endif
struct XattrArgs {
  uint64_t Value;
  uint32_t Size;
  uint32_t Flags;
};
// Cleared once a kernel (or a system call filter) refuses the call.
bool getxattratWorks = kGetxattratCall >= 0;

// The length of the DOS attributes of the entry `name` of `dirFd`, read
// into `text`, as lgetxattr gives it; the entry is never followed.
ssize_t ReadEntryXattr(int dirFd, const std::string& name, char* text, std::size_t size) {
  if (getxattratWorks) {
    XattrArgs args{reinterpret_cast<uintptr_t>(text), static_cast<uint32_t>(size), 0};
    const long length = syscall(kGetxattratCall, dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW,
                                kXattrName, &args, sizeof args);
    if (length >= 0 || (errno != ENOSYS && errno != EPERM)) return length;
    getxattratWorks = false;
  }
  // Through the descriptor, whatever the directory is called by now.
  return lgetxattr((ProcPathOf(dirFd) + "/" + name).c_str(), kXattrName, text, size);
}

std::optional<uint8_t> ReadXattr(int dirFd, const std::string& name, AttributeStore& store) {
  char text[64];
  const ssize_t length = ReadEntryXattr(dirFd, name, text, sizeof text);
  if (length < 0) {
    if (RefusesUserXattrs(errno)) store = AttributeStore::kNowhere;
    return std::nullopt;
  }
  return ParseDosAttrib(text, length);
}

// The FAT attribute byte through a descriptor opened for reading: the FAT
// ioctls do not work on O_PATH descriptors. FAT holds no links or FIFOs, so
// opening cannot block or follow anything.
std::optional<uint8_t> ReadFatByte(int fd) {
  uint32_t value = 0;
  if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &value) != 0) return std::nullopt;
  return static_cast<uint8_t>(value);
}

// The FAT byte with the hidden, system and archive bits of `attr`,
// written only when that changes it. The read-only bit is the file's
// permission on FAT as elsewhere, and the directory and volume bits belong
// to the file system: those stay as they are.
int WriteFatByte(int pathFd, uint8_t attr) {
  ScopedFd fd(open(ProcPathOf(pathFd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  const std::optional<uint8_t> current = ReadFatByte(fd.get());
  if (!current) return errno;
  uint32_t value = (*current & ~kStoredBits) | (attr & kStoredBits);
  if (value == *current) return 0;
  return ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &value) == 0 ? 0 : errno;
}

std::optional<uint8_t> ReadXattrOf(int pathFd, AttributeStore& store) {
  char text[64];
  const ssize_t length = getxattr(ProcPathOf(pathFd).c_str(), kXattrName, text, sizeof text);
  if (length < 0) {
    if (RefusesUserXattrs(errno)) store = AttributeStore::kNowhere;
    return std::nullopt;
  }
  return ParseDosAttrib(text, length);
}

// Stores the bits `attr` unless they are what the entry `st` has already:
// writing the same value again would change its ctime.
int WriteXattrOf(int pathFd, const struct stat& st, uint8_t attr) {
  AttributeStore store = AttributeStore::kXattr;
  const std::optional<uint8_t> stored = ReadXattrOf(pathFd, store);
  if (store == AttributeStore::kNowhere) return 0;
  // Nothing stored reads as the archive bit alone on a regular file.
  const uint8_t current = stored ? (*stored & kStoredBits) : S_ISREG(st.st_mode) ? kAttrArchive : 0;
  if (current == attr) return 0;
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", attr);
  if (setxattr(ProcPathOf(pathFd).c_str(), kXattrName, text, 4, 0) == 0) return 0;
  return RefusesUserXattrs(errno) ? 0 : errno;
}

// The entry `name` of `dirFd` itself, opened as a path only: a symbolic
// link is refused (ELOOP), never followed.
int OpenEntry(int dirFd, const std::string& name, ScopedFd& fd, struct stat& st) {
  fd = ScopedFd(openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return errno;
  if (fstat(fd.get(), &st) != 0) return errno;
  return S_ISLNK(st.st_mode) ? ELOOP : 0;
}

}  // namespace

AttributeStore StoreOf(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC) return AttributeStore::kFat;
  return AttributeStore::kXattr;
}

std::optional<uint8_t> ReadStoredAttributes(int dirFd, const std::string& name,
                                            const struct stat& own, AttributeStore& store) {
  if (S_ISLNK(own.st_mode)) return std::nullopt;
  switch (store) {
    case AttributeStore::kXattr:
      return ReadXattr(dirFd, name, store);
    case AttributeStore::kFat: {
      if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode)) return std::nullopt;
      ScopedFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() < 0) return std::nullopt;
      return ReadFatByte(fd.get());
    }
    case AttributeStore::kNowhere:
      break;
  }
  return std::nullopt;
}

uint8_t DeriveAttributes(std::string_view name, const struct stat& own, const struct stat* followed,
                         std::optional<uint8_t> stored) {
  const bool isDir = followed != nullptr && S_ISDIR(followed->st_mode);
  const bool isRegular = followed != nullptr && S_ISREG(followed->st_mode);
  const mode_t mode = followed != nullptr ? followed->st_mode : own.st_mode;
  uint8_t attr = 0;
  if ((mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  if (!isDir && !isRegular) attr |= kAttrSystem;
  if (isDir) attr |= kAttrDirectory;
  if (stored) {
    attr |= *stored & kStoredBits;
  } else if (isRegular) {
    attr |= kAttrArchive;
  }
  return attr;
}

int GetHostAttributesAt(int dirFd, const std::string& name, uint8_t& attr) {
  ScopedFd fd;
  struct stat st;
  if (const int err = OpenEntry(dirFd, name, fd, st)) return err;
  std::optional<uint8_t> stored;
  AttributeStore store = StoreOf(fd.get());
  if (store == AttributeStore::kFat) {
    ScopedFd readable(open(ProcPathOf(fd.get()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (readable.valid()) stored = ReadFatByte(readable.get());
  } else {
    stored = ReadXattrOf(fd.get(), store);
  }
  attr = DeriveAttributes(name, st, &st, stored);
  return 0;
}

int SetHostAttributesAt(int dirFd, const std::string& name, uint8_t attr) {
  ScopedFd fd;
  struct stat st;
  if (const int err = OpenEntry(dirFd, name, fd, st)) return err;
  if (!WritableThroughItsNames(dirFd, st)) return EPERM;
  // Its owner made it read-only: left as it is, for root as for anyone
  // (the file system refuses the others already).
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return EACCES;
  if (StoreOf(fd.get()) == AttributeStore::kFat) return WriteFatByte(fd.get(), attr);
  return WriteXattrOf(fd.get(), st, attr & kStoredBits);
}

}  // namespace notix
