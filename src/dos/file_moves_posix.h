#pragma once
// Moving, copying and removing files on the host, by names in open
// directories, as Dos::MoveFile, CopyFile and RemoveFile say: nothing here
// goes through a directory's path, and no symbolic link is followed.
//
// A copy is made under a hidden name beside its destination (one the saves'
// clean-up never takes for its own), each file and directory flushed, and
// only then renamed to the destination's name; a failure removes what was
// made of it. A move across file systems is such a copy, and the source is
// removed only once the copy is in place.

#include <string>
#include <vector>

#include "dos/dos.h"

namespace notix {

// The names in the open directory `dirFd`, without "." and "..": 0, or
// the errno value.
int EntryNamesAt(int dirFd, std::vector<std::string>& names);

// Whether `name` of `dirFd` is a directory, following a symbolic link.
bool IsDirectoryAt(int dirFd, const std::string& name);

MoveOutcome MoveAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   Clash clash);

MoveOutcome CopyAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   Clash clash);

MoveOutcome RemoveAt(int dirFd, const std::string& name);

}  // namespace notix
