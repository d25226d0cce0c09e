#pragma once
// Replacing the description file in its open directory, so that a reader
// sees the old content or the new and a failure at any step (a full disk,
// a signal, kill -9) leaves the old file as it was and nothing a later
// search lists.
//
// The new content goes to a file without a name (O_TMPFILE; where the file
// system cannot make one, a file under a name beginning with a dot, which
// the search never lists), which is given the old file's owner, group,
// permission bits (less set-user-ID and set-group-ID), ACL and other
// extended attributes, flushed, linked in under a dot name and renamed
// over the old one. Where nothing may be created or renamed beside the
// file (a directory without write permission, a sticky directory and
// another user's file), where the new file could not be given the old
// one's owner and group, or where the file has more than one name, the
// file is written in place instead: its space reserved first, catchable
// signals held back until it is whole, the old content put back when
// writing fails. kill -9 during an in-place write cannot be held back.
//
// A file its owner may not write is never written, nor a file with several
// names that is not the directory owner's (WritableThroughItsNames).

#include <chrono>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/scoped_fd.h"

namespace notix {

// Replaces the regular file `name` of the open directory `dirFd` (or
// creates it, when `replaced` says there was none) as Dos::ReplaceFile says.
ReplaceOutcome ReplaceRegularFileAt(int dirFd, const std::string& name, std::string_view bytes,
                                    const FileImage& replaced);

// Waits at most `wait` for no other NOTIX process to hold the open
// directory `dirFd` for a save, then holds it until `lock` is closed, and
// removes what saves of killed NOTIX processes left there. 0, also where
// the file system locks nothing; EWOULDBLOCK after the whole wait; or the
// host's errno value. A requested stop ends the run while it waits.
int LockForReplacingAt(int dirFd, std::chrono::milliseconds wait, ScopedFd& lock);

}  // namespace notix
