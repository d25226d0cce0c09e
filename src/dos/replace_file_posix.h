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
// another user's file), or the file has more than one name, the file is
// written in place instead: its space reserved first, the old content put
// back when writing fails or is stopped.

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace notix {

// Replaces the regular file `name` of the open directory `dirFd` (or
// creates it, when `replaced` says there was none) as Dos::ReplaceFile says.
ReplaceOutcome ReplaceRegularFileAt(int dirFd, const std::string& name, std::string_view bytes,
                                    const FileImage& replaced);

}  // namespace notix
