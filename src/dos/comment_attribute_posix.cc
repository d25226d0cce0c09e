/*
 * Reads and sets one directory entry's comment attribute without following a symbolic link. Both
 * public calls first open the entry through OpenCommented, which gives a path-only descriptor and
 * its status, and turns away links and anything that is not a regular file or directory. The
 * attribute is then read or set through ProcPathOf of that descriptor. WriteCommentAt reads the
 * current value first and writes only when it differs, so an unchanged comment leaves the file
 * alone.
 */
#include "dos/comment_attribute_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "dos/host_files_posix.h"
#include "dos/scoped_fd.h"

namespace notix {
namespace {

// A host failure that carries the errno value it stopped on.
CommentOutcome Failed(int err) { return {CommentStatus::kHostFailed, err}; }

// The entry `name` of `dirFd` itself, opened as a path only, when it can
// carry a user attribute.
CommentOutcome OpenCommented(int dirFd, const std::string& name, ScopedFd& fd, struct stat& st) {
  // With O_PATH, O_NOFOLLOW opens a symbolic link itself instead of failing, so the link reaches
  // fstat and is reported as kSymbolicLink.
  fd = ScopedFd(openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return Failed(errno);
  if (fstat(fd.get(), &st) != 0) return Failed(errno);
  if (S_ISLNK(st.st_mode)) return {CommentStatus::kSymbolicLink};
  // The kernel keeps user attributes on regular files and directories only.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {CommentStatus::kSpecialFile};
  // The default outcome is the one both callers go on from.
  return {};
}

// Fetches the length first, then the value, and repeats while the value grows between the two
// calls.
CommentOutcome ReadCommentOf(int pathFd, std::optional<std::string>& comment) {
  comment.reset();
  const std::string path = ProcPathOf(pathFd);
  std::string value;
  for (;;) {
    const ssize_t size = getxattr(path.c_str(), kCommentAttribute, nullptr, 0);
    // ENODATA means the entry has no comment: success, with `comment` left empty.
    if (size < 0) return errno == ENODATA ? CommentOutcome{} : Failed(errno);
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = getxattr(path.c_str(), kCommentAttribute, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      break;
    }
    // Changed between the two calls: ask for its size again.
    if (errno != ERANGE) return errno == ENODATA ? CommentOutcome{} : Failed(errno);
  }
  while (!value.empty() && value.back() == '\0') value.pop_back();
  comment = std::move(value);
  return {};
}

}  // namespace

CommentOutcome ReadCommentAt(int dirFd, const std::string& name,
                             std::optional<std::string>& comment) {
  comment.reset();
  ScopedFd fd;
  struct stat st;
  if (const CommentOutcome opened = OpenCommented(dirFd, name, fd, st); !opened.Done()) {
    return opened;
  }
  return ReadCommentOf(fd.get(), comment);
}

CommentOutcome WriteCommentAt(int dirFd, const std::string& name, std::string_view comment) {
  ScopedFd fd;
  struct stat st;
  if (const CommentOutcome opened = OpenCommented(dirFd, name, fd, st); !opened.Done()) {
    return opened;
  }
  if (!WritableThroughItsNames(dirFd, st)) return Failed(EPERM);
  // Only a regular file's owner write bit is checked, and before anything is written, so root is
  // refused too; a directory is not checked.
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return Failed(EACCES);
  std::optional<std::string> current;
  const CommentOutcome read = ReadCommentOf(fd.get(), current);
  if (!read.Done()) return read;
  // A missing comment never equals a given one, so an empty comment is still written to an entry
  // that has none.
  if (current == comment) return {};
  if (setxattr(ProcPathOf(fd.get()).c_str(), kCommentAttribute, comment.data(), comment.size(),
               0) != 0) {
    return Failed(errno);
  }
  // The third field tells the caller the attribute really changed; the unchanged path returns the
  // plain outcome.
  return {CommentStatus::kDone, 0, true};
}

}  // namespace notix
