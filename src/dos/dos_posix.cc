#include "dos/dos_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "codepage/lower_case.h"
#include "dos/attributes_posix.h"
#include "dos/comment_attribute_posix.h"
#include "dos/country_host.h"
#include "dos/file_moves_posix.h"
#include "dos/host_errors.h"
#include "dos/host_files_posix.h"
#include "dos/replace_file_posix.h"

namespace notix {
namespace {

// A directory's modification time may stay the same through an entry added
// within the same tick of the clock that sets it (2 seconds on FAT): a
// directory modified less than this long ago may change again unseen.
constexpr int64_t kDirectoryTimesSlackNs = 2'000'000'000;

// The directory `dirFd` as it stands, to tell later whether it has changed;
// nothing when it cannot be told or a change could go unseen.
std::optional<FileStamp> SettledStampOf(int dirFd) {
  struct stat st;
  if (fstat(dirFd, &st) != 0) return std::nullopt;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const FileStamp stamp = StampOf(st);
  const int64_t nowNs = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  if (nowNs - stamp.ModifiedNs < kDirectoryTimesSlackNs) return std::nullopt;
  return stamp;
}

// Whether the open directory `dirFd` has an entry spelled DESCRIPT.ION.
bool DescFileSpelledExactly(int dirFd) {
  struct stat st;
  return fstatat(dirFd, std::string(kDescFileName).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A search under way: the directory's, and whether it is the held
// directory's, whose hidden entries HeldEntriesHidden counts.
struct SearchUnderWay : DosSearch {
  std::unique_ptr<DirectorySearch> Directory;
  bool OfHeld = false;
};

// What a search answers for a directory that could not be opened.
DosError SearchErrorForErrno(int err) {
  if (err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG) {
    return DosError::kPathNotFound;
  }
  return DosErrorForErrno(err, IoDirection::kReading);
}

// No switch holds a second "/"; and "/tmp" names that entry of the host
// root, whatever switch it might otherwise be.
bool IsHostPathArgument(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  if (arg.find('/', 1) != std::string_view::npos) return true;
  struct stat st;
  return lstat(std::string(arg).c_str(), &st) == 0;
}

// The DOS path a directory is shown and held under: its drive as written
// (or the current one), then each component as DOS text, in lower case and
// ending in a backslash ("c:\work\docs\").
std::string HeldDosPath(char driveLetter, const std::vector<std::string>& components,
                        NameEncoding encoding) {
  std::string out{driveLetter, ':', '\\'};
  for (const std::string& component : components) {
    out += DosTextOrBytes(component, encoding) + '\\';
  }
  return Cp437LowerCaseMap(out);
}

// The drive form of a host directory as a DOS path held under
// ("c:/tmp/docs" gives "c:\tmp\docs\"); a path no drive holds stands as
// it is.
std::string HeldDosPathOfDriveForm(std::string driveForm, NameEncoding encoding) {
  std::replace(driveForm.begin(), driveForm.end(), '/', '\\');
  if (driveForm.back() != '\\') driveForm += '\\';
  return Cp437LowerCaseMap(DosTextOrBytes(driveForm, encoding));
}

// The name under which the directory `dir` stands in `parent`: the entry
// that is the same directory. Nothing for a directory that has no parent
// (the host root) or whose parent cannot be read.
std::optional<std::string> NameOfDirectoryIn(int parent, int dir) {
  struct stat self;
  struct stat above;
  if (fstat(dir, &self) != 0 || fstat(parent, &above) != 0) return std::nullopt;
  if (self.st_dev == above.st_dev && self.st_ino == above.st_ino) return std::nullopt;
  const int listFd = openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  DIR* stream = fdopendir(listFd);
  if (stream == nullptr) {
    close(listFd);
    return std::nullopt;
  }
  std::optional<std::string> name;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == ".." ||
        (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)) {
      continue;
    }
    struct stat st;
    // Compared by what the entry is, not by its inode number in the
    // directory: a mount point differs in that.
    if (fstatat(parent, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == self.st_dev &&
        st.st_ino == self.st_ino) {
      name = std::string(entryName);
      break;
    }
  }
  closedir(stream);
  return name;
}

}  // namespace

PosixDos::PosixDos(DriveTable drives, CountrySource country)
    : drives_(std::move(drives)), countrySource_(std::move(country)) {}

PosixDos::~PosixDos() = default;

// --- The list directory -------------------------------------------------------

PosixDos::SharedPlace PosixDos::PlaceOf(const SharedDirectory& dir, std::string hostPath) {
  auto place = std::make_shared<FilePlace>();
  place->HostPath = std::move(hostPath);
  place->Error = dir->Error;
  if (dir->Fd.valid()) {
    // The very directory walked to, now opened to be read: its "." entry
    // is itself, whatever its name has become meanwhile.
    place->Fd = ScopedFd(openat(dir->Fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place->Fd.valid()) place->Error = errno;
  }
  return place;
}

DosError PosixDos::Hold(std::string heldAs, SharedPlace place, bool isDriveRoot) {
  held_ = HeldDirectory{};
  held_.DosDir = std::move(heldAs);
  held_.Place = std::move(place);
  held_.IsDriveRoot = isDriveRoot;
  if (!held_.Place->Fd.valid()) held_.OpenError = SearchErrorForErrno(held_.Place->Error);
  return held_.OpenError;
}

DosError PosixDos::HoldDirectory(std::string_view dosDir, std::string& heldAs) {
  ResolvedPath resolved;
  const DosError error = drives_.Resolve(dosDir, resolved);
  const char letter =
      NamesDrive(dosDir) ? dosDir[0] : static_cast<char>('A' + drives_.CurrentDrive() - 1);
  heldAs = HeldDosPath(letter, resolved.Components, drives_.Encoding());
  if (error != DosError::kNone) {
    auto nowhere = std::make_shared<FilePlace>();
    nowhere->Error = ENOENT;
    Hold(heldAs, std::move(nowhere), false);
    held_.OpenError = error;
    return error;
  }
  return Hold(heldAs, PlaceOf(resolved.Directory, resolved.HostPath), resolved.IsDriveRoot());
}

DosError PosixDos::HoldHostDirectory(std::string_view hostDir, std::string& heldAs) {
  const std::string byName = WithDotsResolvedByName(hostDir);
  const std::optional<std::string> driveForm = drives_.DriveFormOf(byName);
  heldAs = HeldDosPathOfDriveForm(driveForm.value_or(byName), drives_.Encoding());
  const bool isDriveRoot = driveForm && driveForm->find_first_not_of('/', 2) == std::string::npos;
  return Hold(heldAs, PlaceOf(OpenHostDirectory(byName), byName), isDriveRoot);
}

// --- Drives and directories ------------------------------------------------

int PosixDos::CurrentDrive() { return drives_.CurrentDrive(); }

bool PosixDos::SelectDrive(int drive) { return drives_.SelectDrive(drive); }

std::string PosixDos::CurrentDirectory(int drive) {
  if (drive == 0) drive = drives_.CurrentDrive();
  if (!drives_.IsMapped(drive)) return {};
  std::string out{static_cast<char>('A' + drive - 1), ':', '\\'};
  const std::vector<std::string>& components = drives_.CurrentComponents(drive);
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '\\';
    out += DosTextOrBytes(components[i], drives_.Encoding());
  }
  return out;
}

DosError PosixDos::ChangeDirectory(const std::string& dosPath) {
  if (dosPath.empty()) return DosError::kPathNotFound;
  ResolvedPath resolved;
  if (const DosError error = drives_.Resolve(dosPath, resolved); error != DosError::kNone) {
    return error;
  }
  if (!resolved.Directory->Fd.valid()) return DosError::kPathNotFound;
  drives_.SetCurrent(resolved.Drive, std::move(resolved.Components), resolved.Directory);
  if (NamesDrive(dosPath)) drives_.SelectDrive(resolved.Drive);
  return DosError::kNone;
}

ProgramArgument PosixDos::ReadProgramArgument(std::string_view arg) {
  // Arguments are read as host names are: in a UTF-8 locale, the code page
  // 437 text of their UTF-8, where they have one.
  const NameEncoding encoding = drives_.Encoding();
  if (!IsHostPathArgument(arg)) {
    return {ArgumentKind::kText, DosTextOrBytes(arg, encoding), ""};
  }
  if (std::optional<std::string> driveForm = drives_.DriveFormOf(arg)) {
    return {ArgumentKind::kHostPath, DosTextOrBytes(*driveForm, encoding), std::string(arg)};
  }
  return {ArgumentKind::kHostPathOnNoDrive, std::string(arg), std::string(arg)};
}

// --- Directory search ------------------------------------------------------

DosError PosixDos::FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                             FindState& state, FindRecord& out) {
  state.Search.reset();
  const SplitDosPath split = SplitLastComponent(dosPattern);
  const bool inHeld = held_.Place && split.Directory == held_.DosDir;
  int dirFd = -1;
  bool isDriveRoot = false;
  if (inHeld) {
    // Through the held descriptor, never through the directory's path.
    if (held_.OpenError != DosError::kNone) return held_.OpenError;
    dirFd = fcntl(held_.Place->Fd.get(), F_DUPFD_CLOEXEC, 0);
    isDriveRoot = held_.IsDriveRoot;
  } else {
    ResolvedPath dir;
    if (const DosError error = drives_.Resolve(split.Directory, dir); error != DosError::kNone) {
      return error;
    }
    if (!dir.Directory->Fd.valid()) return SearchErrorForErrno(dir.Directory->Error);
    dirFd = openat(dir.Directory->Fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    isDriveRoot = dir.IsDriveRoot();
  }
  if (dirFd < 0) return SearchErrorForErrno(errno);
  SearchRequest request{.SearchName = split.LastComponent,
                        .Mask = mask,
                        .Wanted = wanted,
                        .Encoding = drives_.Encoding(),
                        .IsDriveRoot = isDriveRoot};
  // Taken before the reading: a change during it shows as a change.
  std::optional<FileStamp> before;
  if (inHeld && !DescFileSpelledExactly(dirFd)) {
    before = SettledStampOf(dirFd);
    if (before) request.SpellingSought = kDescFileName;
  }
  std::unique_ptr<DirectorySearch> search;
  if (const DosError error = DirectorySearch::Begin(dirFd, std::move(request), search);
      error != DosError::kNone) {
    return error;
  }
  // The hidden names of its first reading are counted as it begins.
  if (inHeld) heldEntriesHidden_ = search->EntriesHidden();
  if (inHeld) {
    held_.Place->DescFileSeen.reset();
    if (before)
      held_.Place->DescFileSeen = FilePlace::SpellingSeen{*search->SpellingSought(), *before};
  }
  auto under = std::make_unique<SearchUnderWay>();
  under->Directory = std::move(search);
  under->OfHeld = inHeld;
  state.Search = std::move(under);
  return FindNext(state, out);
}

DosError PosixDos::FindNext(FindState& state, FindRecord& out) {
  auto* under = dynamic_cast<SearchUnderWay*>(state.Search.get());
  if (under == nullptr) return DosError::kNoMoreFiles;
  DirectorySearch& search = *under->Directory;
  const std::size_t described = search.EntriesDescribed();
  const std::size_t hidden = search.EntriesHidden();
  const DosError error = search.Next(out);
  entriesDescribed_ += search.EntriesDescribed() - described;
  if (under->OfHeld) heldEntriesHidden_ += search.EntriesHidden() - hidden;
  return error;
}

// --- Files located once --------------------------------------------------------

HeldFile PosixDos::FileIn(const SharedPlace& place, std::string_view dosName) const {
  const std::string component(dosName);
  std::string name = HostSpellingOf(component, drives_.Encoding());
  if (place->Fd.valid()) {
    // Taken before the look-up: a change during it shows as a change.
    std::optional<FileStamp> before = SettledStampOf(place->Fd.get());
    const auto& seen = place->DescFileSeen;
    const bool stillSeen =
        seen && before && seen->Directory == *before && component == kDescFileName;
    name = FindHostSpellingAt(place->Fd.get(), component, drives_.Encoding(),
                              stillSeen ? &seen->Seen : nullptr)
               .value_or(name);
    place->LocatedFiles.insert_or_assign(name, Located{component, before});
  }
  std::string shown = JoinHost(place->HostPath, name);
  return HeldFile{std::move(name), std::move(shown), place};
}

HeldFile PosixDos::LocateAgain(const HeldFile& file) {
  auto place = std::dynamic_pointer_cast<const FilePlace>(file.Place);
  if (!place || !place->Fd.valid()) return file;
  if (InspectAt(place->Fd.get(), file.HostName) != FileKind::kMissing) return file;
  const auto located = place->LocatedFiles.find(file.HostName);
  if (located == place->LocatedFiles.end()) return file;
  struct stat st;
  const Located& how = located->second;
  if (how.Directory && fstat(place->Fd.get(), &st) == 0 && StampOf(st) == *how.Directory) {
    return file;
  }
  return FileIn(place, std::string(how.DosName));
}

HeldFile PosixDos::LocateFile(std::string_view dosPath) {
  const SplitDosPath split = SplitLastComponent(dosPath);
  if (held_.Place && split.Directory == held_.DosDir) {
    // A file of the list directory is found there, however its parents
    // are spelled now.
    return FileIn(held_.Place, split.LastComponent);
  }
  ResolvedPath dir;
  if (drives_.Resolve(split.Directory, dir) != DosError::kNone) {
    auto nowhere = std::make_shared<FilePlace>();
    nowhere->Error = ENOENT;
    return FileIn(nowhere, split.LastComponent);
  }
  return FileIn(PlaceOf(dir.Directory, dir.HostPath), split.LastComponent);
}

SharedDirectory PosixDos::OpenFromStart(const std::string& hostPath) const {
  if (hostPath.front() == '/') return OpenHostDirectory(hostPath);
  // Relative to the directory started in, whatever its name has become.
  return OpenDirectoryIn(drives_.StartDirectory(), hostPath);
}

HeldFile PosixDos::DirectoryItself(const std::string& hostPath) const {
  const SharedDirectory itself = OpenFromStart(hostPath);
  const SharedPlace above =
      PlaceOf(OpenDirectoryIn(itself, ".."), hostPath == "." ? ".." : JoinHost(hostPath, ".."));
  if (!above->Fd.valid()) return HeldFile{};
  std::optional<std::string> name = NameOfDirectoryIn(above->Fd.get(), itself->Fd.get());
  if (!name) return HeldFile{};
  std::string shown = JoinHost(above->HostPath, *name);
  return HeldFile{std::move(*name), std::move(shown), above};
}

PosixDos::SharedPlace PosixDos::PlaceOfPath(const std::string& dirPath,
                                            PlacesOpened& opened) const {
  if (const auto known = opened.ByPath.find(dirPath); known != opened.ByPath.end()) {
    return known->second;
  }
  SharedPlace place = OpenedOnce(
      PlaceOf(dirPath.empty() ? drives_.StartDirectory() : OpenFromStart(dirPath), dirPath),
      opened);
  opened.ByPath.emplace(dirPath, place);
  return place;
}

PosixDos::SharedPlace PosixDos::OpenedOnce(SharedPlace place, PlacesOpened& opened) {
  struct stat st;
  if (!place || !place->Fd.valid() || fstat(place->Fd.get(), &st) != 0) return place;
  // "docs" and "./docs/" are one directory.
  return opened.ByIdentity.try_emplace({st.st_dev, st.st_ino}, place).first->second;
}

HeldFile PosixDos::HostFileVia(std::string_view hostPath, PlacesOpened& opened) const {
  std::string path(hostPath);
  // "x/" is the directory x itself, just as "x" is.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return HeldFile{};
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    HeldFile itself = DirectoryItself(path);
    itself.Place = OpenedOnce(std::dynamic_pointer_cast<const FilePlace>(itself.Place), opened);
    return itself;
  }
  std::string dirPath = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  std::string shown = JoinHost(dirPath, name);
  return HeldFile{std::move(name), std::move(shown), PlaceOfPath(dirPath, opened)};
}

HeldFile PosixDos::LocateHostFile(std::string_view hostPath) {
  PlacesOpened opened;
  return HostFileVia(hostPath, opened);
}

std::vector<HeldFile> PosixDos::LocateHostFiles(const std::vector<std::string>& hostPaths) {
  PlacesOpened opened;
  std::vector<HeldFile> files;
  files.reserve(hostPaths.size());
  for (const std::string& path : hostPaths) files.push_back(HostFileVia(path, opened));
  return files;
}

HeldFile PosixDos::LocateBeside(const HeldFile& file, std::string_view dosName) {
  auto place = std::dynamic_pointer_cast<const FilePlace>(file.Place);
  if (!place) return HeldFile{};
  return FileIn(place, dosName);
}

int PosixDos::DirectoryOf(const HeldFile& file, int& dirFd) {
  const auto* place = dynamic_cast<const FilePlace*>(file.Place.get());
  if (place == nullptr) return ENOENT;
  if (!place->Fd.valid()) return place->Error != 0 ? place->Error : ENOENT;
  dirFd = place->Fd.get();
  return 0;
}

std::vector<bool> PosixDos::CaseTwinsOf(const std::vector<HeldFile>& files) {
  std::vector<bool> twins(files.size(), false);
  // The files asked about, by their directory.
  std::map<int, std::vector<std::size_t>> byDirectory;
  for (std::size_t i = 0; i < files.size(); ++i) {
    int dirFd = -1;
    if (DirectoryOf(files[i], dirFd) == 0) byDirectory[dirFd].push_back(i);
  }
  for (const auto& [dirFd, asked] : byDirectory) {
    std::vector<std::string_view> names;
    names.reserve(asked.size());
    for (std::size_t i : asked) names.push_back(files[i].HostName);
    const std::vector<bool> found = CaseTwinsAt(dirFd, names, drives_.Encoding());
    for (std::size_t k = 0; k < asked.size(); ++k) twins[asked[k]] = found[k];
  }
  return twins;
}

// --- Attributes --------------------------------------------------------------

int PosixDos::GetAttributes(const HeldFile& file, uint8_t& attr) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return err;
  return GetHostAttributesAt(dirFd, file.HostName, attr);
}

int PosixDos::SetAttributes(const HeldFile& file, uint8_t attr) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return err;
  return SetHostAttributesAt(dirFd, file.HostName, attr);
}

// --- The desktop's comment ----------------------------------------------------

CommentOutcome PosixDos::ReadComment(const HeldFile& file, std::optional<std::string>& comment) {
  comment.reset();
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return {CommentStatus::kHostFailed, err};
  return ReadCommentAt(dirFd, file.HostName, comment);
}

CommentOutcome PosixDos::WriteComment(const HeldFile& file, std::string_view comment) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return {CommentStatus::kHostFailed, err};
  return WriteCommentAt(dirFd, file.HostName, comment);
}

// --- Files -------------------------------------------------------------------

FileKind PosixDos::Inspect(const HeldFile& file) {
  int dirFd = -1;
  if (DirectoryOf(file, dirFd) != 0) return FileKind::kMissing;
  return InspectAt(dirFd, file.HostName);
}

int PosixDos::OpenForReading(const HeldFile& file, std::unique_ptr<ByteReader>& reader) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return err;
  return OpenRegularForReadingAt(dirFd, file.HostName, file.ShownPath, reader);
}

FileOutcome PosixDos::ReadWholeFile(const HeldFile& file, FileImage& image) {
  image = FileImage{};
  int dirFd = -1;
  // No directory: nothing under the name.
  if (DirectoryOf(file, dirFd) != 0) return {};
  return ReadWholeRegularFileAt(dirFd, file.HostName, image);
}

ReplaceOutcome PosixDos::ReplaceFile(const HeldFile& file, std::string_view bytes,
                                     const FileImage& replaced) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) {
    return {FileOutcome::HostFailed(err), ReplaceStep::kCreating};
  }
  return ReplaceRegularFileAt(dirFd, file.HostName, bytes, replaced);
}

namespace {

// The lock of a save: the locked directory's own descriptor.
struct DirectorySaveLock : SaveLock {
  explicit DirectorySaveLock(ScopedFd fd) : Fd(std::move(fd)) {}
  ScopedFd Fd;
};

}  // namespace

int PosixDos::LockForSaving(const HeldFile& file, std::unique_ptr<SaveLock>& lock) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return err;
  ScopedFd fd;
  if (const int err = LockForReplacingAt(dirFd, std::chrono::seconds(kSaveLockWaitSeconds), fd)) {
    return err;
  }
  lock = std::make_unique<DirectorySaveLock>(std::move(fd));
  return 0;
}

// --- Moving, copying and removing files ----------------------------------------

bool PosixDos::IsDirectory(const HeldFile& file) {
  int dirFd = -1;
  return DirectoryOf(file, dirFd) == 0 && IsDirectoryAt(dirFd, file.HostName);
}

bool PosixDos::SameDirectory(const HeldFile& a, const HeldFile& b) {
  int aFd = -1;
  int bFd = -1;
  struct stat aSt;
  struct stat bSt;
  return DirectoryOf(a, aFd) == 0 && DirectoryOf(b, bFd) == 0 && fstat(aFd, &aSt) == 0 &&
         fstat(bFd, &bSt) == 0 && aSt.st_dev == bSt.st_dev && aSt.st_ino == bSt.st_ino;
}

int PosixDos::NamesBeside(const HeldFile& file, std::vector<std::string>& names) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) return err;
  return EntryNamesAt(dirFd, names);
}

MoveOutcome PosixDos::BetweenDirectories(const HeldFile& from, const HeldFile& to, Clash clash,
                                         FileOperation operation) {
  int fromDir = -1;
  int toDir = -1;
  int err = DirectoryOf(from, fromDir);
  if (err == 0) err = DirectoryOf(to, toDir);
  if (err != 0) return MoveOutcome::FailedAt(MoveStep::kLooking, err);
  return operation(fromDir, from.HostName, toDir, to.HostName, clash);
}

MoveOutcome PosixDos::MoveFile(const HeldFile& from, const HeldFile& to, Clash clash) {
  return BetweenDirectories(from, to, clash, MoveAt);
}

MoveOutcome PosixDos::CopyFile(const HeldFile& from, const HeldFile& to, Clash clash) {
  return BetweenDirectories(from, to, clash, CopyAt);
}

MoveOutcome PosixDos::RemoveFile(const HeldFile& file) {
  int dirFd = -1;
  if (const int err = DirectoryOf(file, dirFd)) {
    return MoveOutcome::FailedAt(MoveStep::kLooking, err);
  }
  return RemoveAt(dirFd, file.HostName);
}

// --- Country -----------------------------------------------------------------

bool PosixDos::QueryCountry(CountryInfo& info) {
  if (!country_) {
    if (countrySource_.CountryCode) {
      country_ = CountryForCode(*countrySource_.CountryCode);
    } else {
      country_ = std::optional<CountryInfo>(CountryFromLocale(countrySource_.LocaleName.c_str()));
    }
  }
  if (!*country_) return false;
  info = **country_;
  return true;
}

// --- Set-up ------------------------------------------------------------------

PosixDosSetup SetUpPosixDos(const char* driveMappings, const char* countryCode,
                            const std::string& hostCwd, SharedDirectory startDir,
                            NameEncoding names) {
  PosixDosSetup setup;
  DriveTable drives;
  drives.SetNameEncoding(names);
  if (driveMappings != nullptr) {
    if (std::optional<std::string> error = drives.MapDrives(driveMappings)) {
      setup.Error = std::move(*error);
      return setup;
    }
  }
  if (std::optional<std::string> error = drives.StartIn(hostCwd, std::move(startDir))) {
    setup.Error = std::move(*error);
    return setup;
  }
  CountrySource country;
  if (countryCode != nullptr && countryCode[0] != '\0') country.CountryCode = countryCode;
  setup.Dos = std::make_unique<PosixDos>(std::move(drives), std::move(country));
  return setup;
}

PosixDosSetup SetUpPosixDos(const char* driveMappings, const char* countryCode,
                            const std::string& hostCwd, NameEncoding names) {
  return SetUpPosixDos(driveMappings, countryCode, hostCwd, OpenHostDirectory(hostCwd), names);
}

PosixDosSetup SetUpPosixDosFromEnvironment(NameEncoding names) {
  // Opened first: the directory itself is what the run works in; its path
  // is only shown, and may have changed by the time it is read.
  SharedDirectory startDir = OpenHostDirectory(".");
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) {
    return {nullptr, "the working directory cannot be read"};
  }
  const std::string hostCwd = cwd;
  std::free(cwd);
  return SetUpPosixDos(std::getenv("NOTIX_DRIVES"), std::getenv("NOTIX_COUNTRY"), hostCwd,
                       std::move(startDir), names);
}

}  // namespace notix
