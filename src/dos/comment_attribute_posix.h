#pragma once
// The comment the Linux desktop keeps for a file: the extended attribute
// user.xdg.comment (freedesktop.org's common extended attributes), read and
// set on a name in an open directory.
//
// The entry is opened as a path alone (O_PATH | O_NOFOLLOW) and the
// attribute reached through /proc/self/fd/N: a symbolic link is never
// followed, and nothing is opened for reading or writing, so a file the
// user may not read still has its attribute set, and opening acts on
// nothing (no lease broken, no access time). Only regular files and
// directories carry user attributes.

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace notix {

inline constexpr char kCommentAttribute[] = "user.xdg.comment";

// The comment of the entry `name` of the open directory `dirFd`, in
// `comment` (nothing when it has none; a NUL some programs end it with is
// no part of it).
CommentOutcome ReadCommentAt(int dirFd, const std::string& name,
                             std::optional<std::string>& comment);

// Gives the entry `name` of `dirFd` the comment `comment`, unless it holds
// that already (writing it again would change the file's ctime). A file
// its owner made read-only is left as it is (EACCES), for root as for
// anyone, and so is a file with several names that is not the directory
// owner's (EPERM): another user may have linked it in.
CommentOutcome WriteCommentAt(int dirFd, const std::string& name, std::string_view comment);

}  // namespace notix
