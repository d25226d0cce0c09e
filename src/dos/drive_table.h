#pragma once
// The emulated DOS drives: letters A to Z, each unmapped or mapped to a host
// directory that is the drive's root, each with its own current directory,
// and one current drive. DOS paths resolve to host paths through it.
//
// Changing drive or directory changes only this table; the process's own
// working directory is never touched.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/host_names.h"

namespace notix {

// A DOS path resolved to the host: the drive, the components below the
// drive's root as the host spells them, and the whole host path.
struct ResolvedPath {
  int Drive = 0;
  std::vector<std::string> Components;
  std::string HostPath;

  bool IsDriveRoot() const { return Components.empty(); }
};

// A DOS path cut into the part before its last separator (or after "X:")
// and its last component: "c:\work\*.*" gives "c:\work\" and "*.*".
struct SplitDosPath {
  std::string Directory;
  std::string LastComponent;
};
SplitDosPath SplitLastComponent(std::string_view dosPath);

// The spelling under which the DOS text `component` is found in the host
// directory `dir` (FindHostSpellingAt); nothing when `dir` cannot be opened.
std::optional<std::string> FindHostSpelling(const std::string& dir, const std::string& component,
                                            NameEncoding encoding = NameEncoding::kBytes);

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
  // that drive's current directory; every other drive goes to its root. A
  // directory outside every drive answers a one-line message.
  std::optional<std::string> StartIn(std::string_view hostCwd);

  bool IsMapped(int drive) const;
  // The host root of a mapped drive ("/" or "/srv/dos").
  const std::string& Root(int drive) const;

  int CurrentDrive() const { return current_; }
  // Makes a mapped drive current; false for an unmapped or impossible one.
  bool SelectDrive(int drive);
  // The current directory of a mapped drive, as components below its root.
  const std::vector<std::string>& CurrentComponents(int drive) const;
  void SetCurrentComponents(int drive, std::vector<std::string> components);

  // The drive a DOS path names ("d:..." gives 4), or the current drive when
  // it names none; 0 when it names an impossible drive letter.
  int DriveOf(std::string_view dosPath) const;

  // Resolves `dosPath` through the drive's root, component by component:
  // "\" and "/" separate, "." stays, ".." goes up but never above the root,
  // a relative path starts from the drive's current directory and "X:"
  // alone is drive X's current directory. Each component is looked up
  // case-insensitively (FindHostSpelling); one that matches nothing gets its
  // host spelling (HostSpellingOf), so that a new file is created under
  // it. kNone, or kInvalidDrive for an unmapped drive.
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
    std::vector<std::string> Current;
  };

  // The mapped drive whose root is the longest prefix of `hostPath`
  // (component by component), or 0.
  int DriveHolding(std::string_view hostPath) const;
  // DriveFormOf for a path taken exactly as written.
  std::optional<std::string> DriveFormAsWritten(std::string_view path) const;

  std::array<Drive, kDriveCount> drives_;
  int current_ = 3;
  NameEncoding encoding_ = NameEncoding::kBytes;
};

}  // namespace notix
