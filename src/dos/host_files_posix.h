#pragma once
// The few file operations the description file needs, on a name in an open
// directory: nothing here goes through the directory's path or its
// parents. Only a regular file itself is ever read: a symbolic link, FIFO,
// device or directory under the name is refused, never followed or opened
// in a way that could block. Long reads end the run when a stop was
// requested (EndRunIfStopRequested). Failures answer the host's errno
// value, or a FileOutcome where the directory may have gone.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/host_names.h"

namespace notix {

// The size of one block read or written between two looks at a stop request.
inline constexpr std::size_t kFileBlockSize = 64 * 1024;

// The other spelling FindHostSpellingAt looks for, found among host names
// as they are met: a directory read for another purpose finds it too.
class OtherSpelling {
 public:
  OtherSpelling(const std::string& component, NameEncoding encoding);
  // Takes `hostName` when it spells the component and is the smallest so far.
  void Consider(std::string_view hostName);
  const std::optional<std::string>& Best() const { return best_; }

 private:
  NameEncoding encoding_;
  std::string wanted_;       // the component, CaseFolded
  std::string wantedBytes_;  // the component, A-Z lowered
  std::string dosText_;      // reused for each name
  std::optional<std::string> best_;
};

// The spelling under which the DOS text `component` is found in the open
// directory `dirFd`: its exact host spelling when that exists (its UTF-8
// form, in UTF-8; then its bytes as they stand, which reach a directory no
// DOS name stands for), otherwise the smallest (byte by byte) entry whose
// DOS name equals it but for letter case (CaseFolded), or whose bytes do
// but for A-Z; nothing when none does. A component holding a wildcard ("*"
// or "?") is found only under its exact spelling. `seen`: what a reading
// of the directory as it still stands found of the other spelling, so that
// it is not read again.
std::optional<std::string> FindHostSpellingAt(int dirFd, const std::string& component,
                                              NameEncoding encoding,
                                              const OtherSpelling* seen = nullptr);

// For each of `hostNames`, whether another entry of the open directory
// `dirFd` has a name that differs from it only in case (CaseKey): the
// directory is read once for them all.
std::vector<bool> CaseTwinsAt(int dirFd, const std::vector<std::string_view>& hostNames,
                              NameEncoding encoding);

// Whether the open directory `dirFd` has been removed: nothing can be read
// or created in it any more.
bool DirectoryRemoved(int dirFd);

// The answer to a failure `err` of an operation on a name in `dirFd`: a
// name missing in a directory that has been removed says just that.
FileOutcome FailedIn(int dirFd, int err);

// What stands under `name` in `dirFd`, without following a symbolic link.
FileKind InspectAt(int dirFd, const std::string& name);

// Opens the regular file `name` of `dirFd` for reading (EFBIG for one
// larger than kReadableFileMax). A read failure later, or a reading that
// goes past kReadableFileMax, ends the run through FailHost, naming
// `dosPath`.
int OpenRegularForReadingAt(int dirFd, const std::string& name, const std::string& dosPath,
                            std::unique_ptr<ByteReader>& reader);

// Reads the whole of the regular file `name` of `dirFd` into `image`, as
// Dos::ReadWholeFile says; kDirectoryRemoved once `dirFd` is gone.
FileOutcome ReadWholeRegularFileAt(int dirFd, const std::string& name, FileImage& image);

// Whether the regular file `st` describes, in `dirFd`, may be written in
// place or have its attributes changed: a file with several names only
// when it belongs to the directory's owner. Another user may have linked
// any file they can see into a directory they may write, and the user
// running NOTIX may own it (root owns most files), so "the running user's
// file" would be no safe rule.
bool WritableThroughItsNames(int dirFd, const struct stat& st);

// What identifies the content of the file `st` describes.
FileStamp StampOf(const struct stat& st);

// Whether a write looks at a stop request between its blocks.
enum class StopCheck {
  kStoppable,  // a requested stop ends the run between two blocks
  kToTheEnd,   // putting old content back: nothing stops it
};

// Writes all of `bytes` at `offset` onwards, block by block, going on after
// short writes and interruptions. 0, or the host's errno value.
int WriteAllAt(int fd, std::string_view bytes, off_t offset,
               StopCheck stopCheck = StopCheck::kStoppable);

}  // namespace notix
