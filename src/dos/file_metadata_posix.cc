#include "dos/file_metadata_posix.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

bool NoXattrsHere(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// The names of the extended attributes of the file at `path` (following
// it: a /proc/self/fd path). Nothing, with `err` 0, where the file system
// keeps none.
std::vector<std::string> XattrNames(const std::string& path, int& err) {
  err = 0;
  std::string list;
  for (;;) {
    const ssize_t size = listxattr(path.c_str(), nullptr, 0);
    if (size < 0) break;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = listxattr(path.c_str(), list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      std::vector<std::string> names;
      for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\0', start);
        names.emplace_back(list.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      return names;
    }
    if (errno != ERANGE) break;  // ERANGE: an attribute was added meanwhile
  }
  if (!NoXattrsHere(errno)) err = errno;
  return {};
}

// The value of the extended attribute `name`, or nothing with errno set.
std::optional<std::string> XattrValue(const std::string& path, const std::string& name) {
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// Takes away the ACL `name` that the new file's directory gave it by its
// default ACL, where the old file had none.
int RemoveInheritedAcl(int newFd, const char* name) {
  if (fremovexattr(newFd, name) != 0 && errno != ENODATA && !NoXattrsHere(errno)) return errno;
  return 0;
}

}  // namespace

int CopyXattrs(const std::string& oldPath, int newFd, XattrKind kind) {
  int err = 0;
  const std::vector<std::string> names = XattrNames(oldPath, err);
  if (err != 0) return err;
  const bool directory = kind == XattrKind::kDirectory;
  bool hadAcl = false;
  bool hadDefaultAcl = false;
  for (const std::string& name : names) {
    if (name == kDefaultAcl && !directory) continue;  // a directory's, never a file's
    const bool acl = name == kAccessAcl || name == kDefaultAcl;
    hadAcl = hadAcl || name == kAccessAcl;
    hadDefaultAcl = hadDefaultAcl || name == kDefaultAcl;
    const std::optional<std::string> value = XattrValue(oldPath, name);
    if (!value) {
      if (acl) return errno;
      continue;
    }
    if (fsetxattr(newFd, name.c_str(), value->data(), value->size(), 0) != 0 && acl) return errno;
  }
  if (!hadAcl) {
    if (const int removeErr = RemoveInheritedAcl(newFd, kAccessAcl)) return removeErr;
  }
  if (directory && !hadDefaultAcl) return RemoveInheritedAcl(newFd, kDefaultAcl);
  return 0;
}

namespace {

// EPERM when the process may not give the new file the old one's owner
// and group (another user's file, or a group the user is not in). Any
// other refusal comes from a file system that keeps no owners of its own.
int KeepOwner(int newFd, const struct stat& old) {
  if (fchown(newFd, old.st_uid, old.st_gid) == 0 || errno != EPERM) return 0;
  return EPERM;
}

}  // namespace

FileOutcome KeepMetadata(int dirFd, const std::string& name, const struct stat& old, int newFd) {
  ScopedFd oldFd(openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat now;
  if (!oldFd.valid() || fstat(oldFd.get(), &now) != 0 || now.st_dev != old.st_dev ||
      now.st_ino != old.st_ino) {
    return {FileStatus::kChangedMeanwhile};
  }
  if (const int err = KeepOwner(newFd, old)) return FileOutcome::HostFailed(err);
  if (const int err = CopyXattrs(ProcPathOf(oldFd.get()), newFd)) {
    return FileOutcome::HostFailed(err);
  }
  // The mode comes last: a change of owner clears the set-ID bits anyway,
  // and setting an ACL rewrites the group bits. The old file's group bits
  // are its ACL mask, so the ACL stays as it was.
  const mode_t mode = old.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (fchmod(newFd, mode) != 0) return FileOutcome::HostFailed(errno);
  return {};
}

}  // namespace notix
