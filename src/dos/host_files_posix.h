#pragma once
// The few file operations the description file needs, on host paths. Only a
// regular file itself is ever read or replaced: a symbolic link, FIFO,
// device or directory under the name is refused, never followed or opened
// in a way that could block. Failures answer errno values.

#include <memory>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace notix {

// What lstat says of `hostPath`.
FileKind InspectHostPath(const std::string& hostPath);

// The errno value that refuses `hostPath` as a file to read or replace
// (ELOOP for a link, EISDIR for a directory, EINVAL for a FIFO, device or
// socket), or 0 for a regular file or a name that does not exist.
int RefusalFor(const std::string& hostPath);

// Opens the regular file `hostPath` for reading. A read failure later ends
// the run through FailHost, naming `dosPath`.
int OpenRegularForReading(const std::string& hostPath, const std::string& dosPath,
                          std::unique_ptr<ByteReader>& reader);

// Reads the whole of the regular file `hostPath` into `image` (a link,
// directory, FIFO, device or socket gives kOther and nothing read).
int ReadWholeRegularFile(const std::string& hostPath, FileImage& image);

// Replaces the regular file `hostPath` as Dos::ReplaceFile says.
ReplaceOutcome ReplaceRegularFile(const std::string& hostPath, std::string_view bytes,
                                  const FileImage& replaced);

// Writes all of `bytes`, going on after short writes and interruptions.
int WriteAll(int fd, std::string_view bytes);

// Flushes the directory `hostDir` to the disk, so that a name just renamed
// in it reaches the disk too.
int SyncDirectory(const std::string& hostDir);

}  // namespace notix
