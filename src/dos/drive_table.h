#pragma once
// The emulated DOS drives: letters A to Z, each unmapped or mapped to a host
// directory that is the drive's root, each with its own current directory,
// and one current drive. DOS paths resolve to host paths through it.
//
// Changing drive or directory changes only this table; the process's own
// working directory is never touched.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/host_names.h"
#include "dos/scoped_fd.h"

namespace notix {

// A host directory held open to walk through (opened for searching it
// alone, so that a directory the user may pass through but not read still
// leads on), or the errno value of the step that could not open it.
struct HostDirectory {
  ScopedFd Fd;
  int Error = 0;
};
using SharedDirectory = std::shared_ptr<const HostDirectory>;

// The directory `name` of `dir`, a symbolic link followed, held open; the
// error of `dir` when that could not be opened itself.
SharedDirectory OpenDirectoryIn(const SharedDirectory& dir, const std::string& name);
// The host directory `path` held open (a drive's root, a host path argument).
SharedDirectory OpenHostDirectory(const std::string& path);

// A DOS path resolved to the host: the drive, the components below the
// drive's root as the host spells them, the whole host path, and the
// directory the whole path names, held open.
struct ResolvedPath {
  int Drive = 0;
  std::vector<std::string> Components;
  std::string HostPath;
  // The whole path as an open directory; without a valid descriptor when
  // some component is missing or no directory (its Error says why).
  SharedDirectory Directory;

  bool IsDriveRoot() const { return Components.empty(); }
};

// A DOS path cut into the part before its last separator (or after "X:")
// and its last component: "c:\work\*.*" gives "c:\work\" and "*.*".
struct SplitDosPath {
  std::string Directory;
  std::string LastComponent;
};
SplitDosPath SplitLastComponent(std::string_view dosPath);

// The absolute host path `path` with "." and empty components dropped and
// each ".." taking away the component before it (never above "/"), in its
// first include item; a trailing "/" and the later items stay.
std::string WithDotsResolvedByName(std::string_view path);

// The host path `name` in the directory `dir` ("" for the working
// directory).
std::string JoinHost(const std::string& dir, const std::string& name);

class DriveTable {
 public:
  // C: mapped to the host root "/", current and at its root; nothing else
  // mapped; host names taken as bytes.
  DriveTable();

  // How host names read as DOS text, in every path resolved and in the
  // directory search.
  void SetNameEncoding(NameEncoding encoding) { encoding_ = encoding; }
  NameEncoding Encoding() const { return encoding_; }

  // Adds or replaces mappings from a text such as "C=/srv/dos;D=/mnt/floppy".
  // Each root is kept in its canonical host form. On a malformed entry, or
  // one naming no directory, answers a one-line message naming the entry
  // (the entries before it stay applied).
  std::optional<std::string> MapDrives(std::string_view mappings);

  // Makes current the mapped drive whose root is the longest prefix of the
  // host directory `hostCwd` (component by component), with the rest of it as
  // that drive's current directory, held as `startDir`; every other drive
  // goes to its root. A directory outside every drive answers a one-line
  // message. `hostCwd` names the directory in what is shown and counts how
  // far ".." may go up from it; the directory itself is `startDir` (the
  // working directory opened as "."), never reached through that text.
  std::optional<std::string> StartIn(std::string_view hostCwd, SharedDirectory startDir);
  // The same with the directory opened from `hostCwd`: for tests, whose
  // start is no working directory.
  std::optional<std::string> StartIn(std::string_view hostCwd);

  bool IsMapped(int drive) const;
  // The host root of a mapped drive ("/" or "/srv/dos").
  const std::string& Root(int drive) const;

  int CurrentDrive() const { return current_; }
  // Makes a mapped drive current; false for an unmapped or impossible one.
  bool SelectDrive(int drive);
  // The current directory of a mapped drive, as components below its root.
  const std::vector<std::string>& CurrentComponents(int drive) const;
  // Makes `components`, held open as `dir`, the current directory of a
  // mapped drive.
  void SetCurrent(int drive, std::vector<std::string> components, SharedDirectory dir);
  // The directory started in, held open: where a relative host path starts.
  const SharedDirectory& StartDirectory() const { return startDir_; }

  // The drive a DOS path names ("d:..." gives 4), or the current drive when
  // it names none; 0 when it names an impossible drive letter.
  int DriveOf(std::string_view dosPath) const;

  // Resolves `dosPath` through the drive's root, component by component,
  // through open directories: "\" and "/" separate, "." stays, ".." goes up
  // but never above the root, a relative path starts from the drive's
  // current directory (held open) and "X:" alone is drive X's current
  // directory. Each component is looked up case-insensitively
  // (FindHostSpellingAt) in the directory reached so far; one that matches
  // nothing gets its host spelling (HostSpellingOf), so that a new file is
  // created under it. No host name met on the way is ever read as DOS text.
  // kNone, or kInvalidDrive for an unmapped drive (whose components are
  // then those written, for the path to be shown).
  DosError Resolve(std::string_view dosPath, ResolvedPath& out) const;

  // The host path `path` of a mapped drive in drive form: "/tmp/x" gives
  // "c:/tmp/x" when C: is "/". The drive is the one whose root is the
  // longest prefix; the rest of `path` is kept as given (patterns may follow).
  // "." and ".." in the path's first include item count by name first
  // ("/srv/dos/../etc" is "/srv/etc"); when no drive holds that, its leading
  // directories are followed through the host's links, as the roots are
  // canonical. Nothing when no mapped drive holds it either way.
  std::optional<std::string> DriveFormOf(std::string_view path) const;

  // The host path of `components` below drive's root.
  std::string HostPathOf(int drive, const std::vector<std::string>& components) const;

 private:
  struct Drive {
    std::string Root;  // empty: unmapped
    SharedDirectory RootDirectory;
    std::vector<std::string> Current;
    SharedDirectory CurrentDirectory;  // nullptr: the root, not yet opened as current
  };

  // Where a walk of a path on `drive` starts: its root, or its current
  // directory.
  SharedDirectory RootOf(int drive) const;
  SharedDirectory CurrentOf(int drive) const;

  // The mapped drive whose root is the longest prefix of `hostPath`
  // (component by component), or 0.
  int DriveHolding(std::string_view hostPath) const;
  // DriveFormOf for a path taken exactly as written.
  std::optional<std::string> DriveFormAsWritten(std::string_view path) const;

  std::array<Drive, kDriveCount> drives_;
  int current_ = 3;
  SharedDirectory startDir_;
  NameEncoding encoding_ = NameEncoding::kBytes;
};

}  // namespace notix
