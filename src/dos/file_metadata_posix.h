#pragma once
// What a replacement file takes over from the file it replaces: owner and
// group, permission bits, the access ACL and the other extended attributes.

#include <sys/stat.h>

#include <string>

#include "dos/dos.h"

namespace notix {

// Gives the new file open as `newFd` what the file `name` of the open
// directory `dirFd` (described by `old`) has: its owner and group, its
// permission bits without set-user-ID and set-group-ID, its access ACL (and
// none when it had none, whatever the directory's default ACL gave the new
// file) and every other extended attribute the process may copy. Done;
// kChangedMeanwhile when the name no longer holds that file; or the errno
// value of what could not be kept: EPERM for the owner and group, which
// only the old file itself can keep then, or the mode or the ACL (a lost
// ACL mask would widen access).
FileOutcome KeepMetadata(int dirFd, const std::string& name, const struct stat& old, int newFd);

// Whose extended attributes are copied: a directory also has a default ACL.
enum class XattrKind { kFile, kDirectory };

// Copies every extended attribute of the file at `oldPath` (a /proc/self/fd
// path) to the new file open as `newFd`. A user., security. or trusted.
// attribute the process may not read or set is left behind; an ACL is not:
// 0, or the errno value of why it could not be copied. An ACL the new
// file's directory gave it, where the old file had none, is taken away.
int CopyXattrs(const std::string& oldPath, int newFd, XattrKind kind = XattrKind::kFile);

}  // namespace notix
