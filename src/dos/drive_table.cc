/*
 * Maps the DOS drive letters onto host directories. It turns DOS paths into host paths and open
 * directory handles, and turns host paths back into drive form. DriveTable keeps, for each drive,
 * its root as text and held open, plus its current directory as components and as an optional open
 * handle. MapDrives sets canonical roots, StartIn picks the current drive from the host working
 * directory, and Resolve walks a DOS path one openat at a time through DirectoryWalk, starting at
 * the root or the current directory. DriveFormOf first resolves dots by name, then follows links
 * of the leading directories, because the roots are canonical.
 */
#include "dos/drive_table.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "dos/host_files_posix.h"

namespace notix {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits on '/' alone and drops empty components: "/a//b/" gives {"a","b"} and "/" gives none. The
// loop runs while start <= size so that a last component with no trailing slash is kept.
std::vector<std::string> SplitHostPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// `path` lies at or below `root`, component by component ("/srv/dos" holds
// "/srv/dos/x" but not "/srv/dosx").
bool RootHolds(std::string_view root, std::string_view path) {
  // The root "/" holds every absolute path, so it cannot use the prefix-then-slash test below.
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.substr(0, root.size()) != root) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

// The length of a host path argument's first include item: a later item is
// pattern text, whatever "/" it holds.
std::size_t FirstItemLength(std::string_view path) {
  // With neither ';' nor '+', find_first_of gives npos, which is clamped to the whole length.
  return std::min(path.find_first_of(";+"), path.size());
}

}  // namespace

// Worked example: "/a/./b/../c/" keeps {"a","c"} and yields "/a/c/". A ".." with nothing kept is
// dropped, so the result never climbs above "/".
std::string WithDotsResolvedByName(std::string_view path) {
  const std::string_view first = path.substr(0, FirstItemLength(path));
  std::vector<std::string> kept;
  for (std::string& component : SplitHostPath(first)) {
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (component != ".") {
      kept.push_back(std::move(component));
    }
  }
  std::string out;
  for (const std::string& component : kept) out += "/" + component;
  // An empty result ("/..") becomes "/". A trailing slash comes back only when the item is longer
  // than one character, so "/" never becomes "//".
  if (out.empty() || (first.size() > 1 && first.back() == '/')) out += '/';
  return out + std::string(path.substr(first.size()));
}

namespace {

// The absolute host path `path` with its longest leading part that is an
// existing directory in canonical form (links followed); the rest as
// written. Nothing when even "/" cannot be resolved.
std::optional<std::string> WithLinksFollowed(std::string_view path) {
  std::size_t end = FirstItemLength(path);
  while (true) {
    // Tries the whole first item first, then cuts back at each earlier '/'. For "/srv/l/new/x",
    // "/srv/l/new/x" and "/srv/l/new" fail. If "/srv/l" is a directory resolving to "/data", the
    // result is "/data/new/x". An end of 0 tries "/".
    const std::string lead = end == 0 ? std::string("/") : std::string(path.substr(0, end));
    struct stat st;
    char resolved[PATH_MAX];
    if (stat(lead.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        realpath(lead.c_str(), resolved) != nullptr) {
      const std::string_view rest = path.substr(end);
      const std::string canonical = resolved;
      // When the canonical lead is "/", the rest already starts with '/', so joining would double
      // the slash.
      return canonical == "/" && !rest.empty() ? std::string(rest) : canonical + std::string(rest);
    }
    const std::size_t previous = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    if (previous == std::string_view::npos) return std::nullopt;
    end = previous;
  }
}

// A walk through a path's components, one open directory a step. It keeps
// the directory of every level it has been at, so that ".." returns to the
// very directory it came through; above where it started it opens the
// parent of the directory it leaves.
class DirectoryWalk {
 public:
  // levels_ has one slot per component plus one, all null except the last. The earlier levels are
  // opened only when Up climbs back into them.
  DirectoryWalk(std::vector<std::string> components, SharedDirectory here, NameEncoding encoding)
      : components_(std::move(components)), levels_(components_.size() + 1), encoding_(encoding) {
    levels_.back() = std::move(here);
  }

  void Step(const std::string& component) {
    // Empty components come from doubled or trailing separators.
    if (component.empty() || component == ".") return;
    if (component == "..") return Up();
    const SharedDirectory& here = levels_.back();
    std::string spelling = HostSpellingOf(component, encoding_);
    // If the directory reached is open, a case-insensitive match found in it replaces the default
    // spelling. If it is not open, the step goes through with the default spelling, and
    // OpenDirectoryIn passes the failed directory on.
    if (here->Fd.valid()) {
      spelling = FindHostSpellingAt(here->Fd.get(), component, encoding_).value_or(spelling);
    }
    // levels_ and components_ grow and shrink together, keeping levels_.size() ==
    // components_.size() + 1.
    levels_.push_back(OpenDirectoryIn(here, spelling));
    components_.push_back(std::move(spelling));
  }

  std::vector<std::string>& Components() { return components_; }
  const SharedDirectory& Here() const { return levels_.back(); }

 private:
  // Never above the root: at the root ".." stays.
  void Up() {
    if (components_.empty()) return;
    // Copied before the pops, so the directory being left stays open for the openat of "..".
    const SharedDirectory left = levels_.back();
    components_.pop_back();
    levels_.pop_back();
    // A null level means the walk began below it, from a current directory. That level is then
    // reached by opening ".." of the directory just left.
    if (!levels_.back()) levels_.back() = OpenDirectoryIn(left, "..");
  }

  std::vector<std::string> components_;
  std::vector<SharedDirectory>
      levels_;  // [i]: the directory after i components; null: not yet opened
  NameEncoding encoding_;
};

// The components of `rest` (a DOS path after its drive) with "." and ".."
// counted by name from the root: for a path on no drive, which nothing is
// looked up in.
std::vector<std::string> ComponentsAsWritten(std::string_view rest, NameEncoding encoding) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    start = end + 1;
    if (component == "..") {
      // A ".." with nothing to pop stays at the root, as Up does.
      if (!components.empty()) components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(HostSpellingOf(component, encoding));
    }
  }
  return components;
}

// O_PATH lets a directory be passed through without read permission. O_DIRECTORY makes a component
// that is no directory fail the open.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

SharedDirectory DirectoryOpenedAs(int fd) {
  auto dir = std::make_shared<HostDirectory>();
  dir->Fd = ScopedFd(fd);
  // A negative descriptor keeps the errno of the failed open as the directory's Error.
  if (fd < 0) dir->Error = errno;
  return dir;
}

}  // namespace

SharedDirectory OpenDirectoryIn(const SharedDirectory& dir, const std::string& name) {
  // A directory that failed is returned unchanged, so the Error of the first failing step survives
  // every later step.
  if (!dir->Fd.valid()) return dir;
  return DirectoryOpenedAs(openat(dir->Fd.get(), name.c_str(), kWalkFlags));
}

SharedDirectory OpenHostDirectory(const std::string& path) {
  return DirectoryOpenedAs(open(path.c_str(), kWalkFlags));
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Cutting starts past "X:", so "c:foo" splits into "c:" and "foo", and "c:\a\" into "c:\a\" and
// "".
SplitDosPath SplitLastComponent(std::string_view dosPath) {
  std::size_t cut = 0;
  if (NamesDrive(dosPath)) cut = 2;
  for (std::size_t i = cut; i < dosPath.size(); ++i) {
    if (IsSeparator(dosPath[i])) cut = i + 1;
  }
  return {std::string(dosPath.substr(0, cut)), std::string(dosPath.substr(cut))};
}

DriveTable::DriveTable() {
  Drive& c = drives_[*DriveNumber('C') - 1];
  // Moved in whole: assigning the literal itself trips GCC 12's -Wrestrict
  // with optimisation on, a false alarm inside std::string.
  c.Root = std::string("/");
  c.RootDirectory = OpenHostDirectory(c.Root);
}

std::optional<std::string> DriveTable::MapDrives(std::string_view mappings) {
  std::size_t start = 0;
  while (start <= mappings.size()) {
    std::size_t end = mappings.find(';', start);
    if (end == std::string_view::npos) end = mappings.size();
    std::string entry(mappings.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;  // "C=/a;" or ";;" leave nothing to map
    const std::optional<int> number = DriveNumber(entry[0]);
    // The size check comes first, so entry[1] and entry[2] are read only when they exist.
    if (entry.size() < 3 || !number || entry[1] != '=' || entry[2] != '/') {
      return "NOTIX_DRIVES: malformed entry \"" + entry +
             "\" (expected a letter, '=' and an absolute directory)";
    }
    char resolved[PATH_MAX];
    SharedDirectory root;
    // The root is stored in realpath's canonical form, which DriveFormOf relies on when it
    // compares host paths against roots.
    if (realpath(entry.c_str() + 2, resolved) == nullptr ||
        !(root = OpenHostDirectory(resolved))->Fd.valid()) {
      return "NOTIX_DRIVES: entry \"" + entry + "\" names no directory";
    }
    Drive& drive = drives_[*number - 1];
    // Resetting the whole Drive puts a remapped drive's current directory back at its root.
    drive = Drive{};
    drive.Root = resolved;
    drive.RootDirectory = std::move(root);
  }
  return std::nullopt;
}

int DriveTable::DriveHolding(std::string_view hostPath) const {
  int best = 0;
  for (int drive = 1; drive <= kDriveCount; ++drive) {
    const std::string& root = drives_[drive - 1].Root;
    if (root.empty() || !RootHolds(root, hostPath)) continue;
    // The longest root wins, and the strict > keeps the lower drive on a tie. With C: "/" and D:
    // "/srv/dos", "/srv/dos/x" gives D.
    if (best == 0 || root.size() > drives_[best - 1].Root.size()) best = drive;
  }
  return best;
}

std::optional<std::string> DriveTable::StartIn(std::string_view hostCwd, SharedDirectory startDir) {
  const int drive = DriveHolding(hostCwd);
  if (drive == 0) {
    return "the working directory " + std::string(hostCwd) + " lies on no mapped drive";
  }
  for (Drive& each : drives_) {
    each.Current.clear();
    each.CurrentDirectory.reset();
  }
  const std::string& root = drives_[drive - 1].Root;
  // Worked example: root "/srv/dos" and cwd "/srv/dos/work/a" give {"work","a"}. RootHolds
  // guarantees that the cwd starts with the root.
  SetCurrent(drive, SplitHostPath(root == "/" ? hostCwd : hostCwd.substr(root.size())), startDir);
  startDir_ = std::move(startDir);
  current_ = drive;
  return std::nullopt;
}

std::optional<std::string> DriveTable::StartIn(std::string_view hostCwd) {
  return StartIn(hostCwd, OpenHostDirectory(std::string(hostCwd)));
}

bool DriveTable::IsMapped(int drive) const {
  return drive >= 1 && drive <= kDriveCount && !drives_[drive - 1].Root.empty();
}

// drive must lie in 1..kDriveCount, because the index is not checked here, nor in
// CurrentComponents, SetCurrent, RootOf or CurrentOf.
const std::string& DriveTable::Root(int drive) const { return drives_[drive - 1].Root; }

bool DriveTable::SelectDrive(int drive) {
  if (!IsMapped(drive)) return false;
  current_ = drive;
  return true;
}

const std::vector<std::string>& DriveTable::CurrentComponents(int drive) const {
  return drives_[drive - 1].Current;
}

void DriveTable::SetCurrent(int drive, std::vector<std::string> components, SharedDirectory dir) {
  Drive& changed = drives_[drive - 1];
  changed.Current = std::move(components);
  changed.CurrentDirectory = std::move(dir);
}

SharedDirectory DriveTable::RootOf(int drive) const { return drives_[drive - 1].RootDirectory; }

SharedDirectory DriveTable::CurrentOf(int drive) const {
  const Drive& of = drives_[drive - 1];
  // A null current directory stands for the root.
  return of.CurrentDirectory ? of.CurrentDirectory : of.RootDirectory;
}

int DriveTable::DriveOf(std::string_view dosPath) const {
  if (!NamesDrive(dosPath)) return current_;
  // An impossible drive letter makes DriveNumber answer nothing, which becomes 0.
  return DriveNumber(dosPath[0]).value_or(0);
}

std::string DriveTable::HostPathOf(int drive, const std::vector<std::string>& components) const {
  std::string path = Root(drive);
  for (const std::string& component : components) path = JoinHost(path, component);
  return path;
}

DosError DriveTable::Resolve(std::string_view dosPath, ResolvedPath& out) const {
  const int drive = DriveOf(dosPath);
  const std::string_view rest = NamesDrive(dosPath) ? dosPath.substr(2) : dosPath;
  out = ResolvedPath{};
  out.Drive = drive;
  if (!IsMapped(drive)) {
    // A path on an unmapped drive is never walked; its components are collected only for display.
    out.Components = ComponentsAsWritten(rest, encoding_);
    return DosError::kInvalidDrive;
  }
  // An absolute path walks from the root with no components. A relative path, including a bare
  // "X:" whose rest is empty, walks on from the current components and the open current directory.
  const bool fromRoot = !rest.empty() && IsSeparator(rest[0]);
  DirectoryWalk walk(fromRoot ? std::vector<std::string>() : CurrentComponents(drive),
                     fromRoot ? RootOf(drive) : CurrentOf(drive), encoding_);
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    walk.Step(std::string(rest.substr(start, end - start)));
    start = end + 1;
  }
  out.Components = std::move(walk.Components());
  out.Directory = walk.Here();
  // HostPathOf joins the walked spellings onto the root, so the text matches the directory the
  // walk reached.
  out.HostPath = HostPathOf(drive, out.Components);
  return DosError::kNone;
}

std::optional<std::string> DriveTable::DriveFormOf(std::string_view path) const {
  const std::string byName = WithDotsResolvedByName(path);
  // A path already below a root by name needs no host lookups.
  if (std::optional<std::string> form = DriveFormAsWritten(byName)) return form;
  const std::optional<std::string> throughLinks = WithLinksFollowed(byName);
  if (!throughLinks) return std::nullopt;
  return DriveFormAsWritten(*throughLinks);
}

std::optional<std::string> DriveTable::DriveFormAsWritten(std::string_view path) const {
  const int drive = DriveHolding(path);
  if (drive == 0) return std::nullopt;
  const std::string& root = Root(drive);
  std::string_view rest = root == "/" ? path : path.substr(root.size());
  // Drive numbers are 1-based, so drive 4 gives 'a' + 3 = 'd'. A path that equals its root, such
  // as "/srv/dos" on D:, gives "d:/".
  std::string out{static_cast<char>('a' + drive - 1), ':'};
  out += rest.empty() ? std::string_view("/") : rest;
  return out;
}

}  // namespace notix
