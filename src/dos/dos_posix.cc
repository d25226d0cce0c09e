#include "dos/dos_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/attributes_posix.h"
#include "dos/country_host.h"
#include "dos/host_errors.h"
#include "dos/host_files_posix.h"
#include "dos/replace_file_posix.h"

namespace notix {
namespace {

// What a search answers for a directory that could not be opened.
DosError SearchErrorForErrno(int err) {
  if (err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG) {
    return DosError::kPathNotFound;
  }
  return DosErrorForErrno(err, IoDirection::kReading);
}

bool IsHostDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// No switch holds a second "/"; and "/tmp" names that entry of the host
// root, whatever switch it might otherwise be.
bool IsHostPathArgument(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  if (arg.find('/', 1) != std::string_view::npos) return true;
  struct stat st;
  return lstat(std::string(arg).c_str(), &st) == 0;
}

}  // namespace

PosixDos::PosixDos(DriveTable drives, CountrySource country)
    : drives_(std::move(drives)), countrySource_(std::move(country)) {}

PosixDos::~PosixDos() {
  if (held_.Fd >= 0) close(held_.Fd);
}

// --- The list directory -------------------------------------------------------

DosError PosixDos::HoldDirectory(const std::string& dosDir, const std::string& spelledAs) {
  if (held_.Fd >= 0) close(held_.Fd);
  held_ = HeldDirectory{};
  held_.DosDir = dosDir;
  ResolvedPath resolved;
  if (const DosError error = drives_.Resolve(spelledAs, resolved); error != DosError::kNone) {
    held_.OpenError = error;
    return error;
  }
  held_.HostPath = resolved.HostPath;
  held_.Depth = resolved.Components.size();
  held_.Fd = open(resolved.HostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held_.Fd < 0) held_.OpenError = SearchErrorForErrno(errno);
  return held_.OpenError;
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
  if (!IsHostDirectory(resolved.HostPath)) return DosError::kPathNotFound;
  drives_.SetCurrentComponents(resolved.Drive, std::move(resolved.Components));
  if (NamesDrive(dosPath)) drives_.SelectDrive(resolved.Drive);
  return DosError::kNone;
}

ProgramArgument PosixDos::ReadProgramArgument(std::string_view arg) {
  // Arguments are read as host names are: in a UTF-8 locale, the code page
  // 437 text of their UTF-8, where they have one.
  const NameEncoding encoding = drives_.Encoding();
  if (!IsHostPathArgument(arg)) {
    return {ArgumentKind::kText, DosTextOrBytes(arg, encoding)};
  }
  if (std::optional<std::string> driveForm = drives_.DriveFormOf(arg)) {
    return {ArgumentKind::kHostPath, DosTextOrBytes(*driveForm, encoding)};
  }
  return {ArgumentKind::kHostPathOnNoDrive, std::string(arg)};
}

// --- Directory search ------------------------------------------------------

DosError PosixDos::FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                             FindState& state, FindRecord& out) {
  state.Search.reset();
  const SplitDosPath split = SplitLastComponent(dosPattern);
  const bool inHeld =
      split.Directory == held_.DosDir && (held_.Fd >= 0 || held_.OpenError != DosError::kNone);
  int dirFd = -1;
  bool isDriveRoot = false;
  if (inHeld) {
    // Through the held descriptor, never through the directory's path.
    if (held_.OpenError != DosError::kNone) return held_.OpenError;
    dirFd = fcntl(held_.Fd, F_DUPFD_CLOEXEC, 0);
    isDriveRoot = held_.Depth == 0;
  } else {
    ResolvedPath dir;
    if (const DosError error = drives_.Resolve(split.Directory, dir); error != DosError::kNone) {
      return error;
    }
    dirFd = open(dir.HostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    isDriveRoot = dir.IsDriveRoot();
  }
  if (dirFd < 0) return SearchErrorForErrno(errno);
  SearchRequest request{.SearchName = split.LastComponent,
                        .Mask = mask,
                        .Wanted = wanted,
                        .Encoding = drives_.Encoding(),
                        .IsDriveRoot = isDriveRoot};
  std::unique_ptr<DirectorySearch> search;
  if (const DosError error = DirectorySearch::Begin(dirFd, std::move(request), search);
      error != DosError::kNone) {
    return error;
  }
  if (inHeld) heldNamesLeftOut_ = search->NamesLeftOut();
  state.Search = std::move(search);
  return FindNext(state, out);
}

DosError PosixDos::FindNext(FindState& state, FindRecord& out) {
  auto* search = dynamic_cast<DirectorySearch*>(state.Search.get());
  if (search == nullptr) return DosError::kNoMoreFiles;
  const std::size_t before = search->EntriesDescribed();
  const DosError error = search->Next(out);
  entriesDescribed_ += search->EntriesDescribed() - before;
  return error;
}

// --- Attributes --------------------------------------------------------------

int PosixDos::SpotOf(const std::string& dosPath, FileSpot& spot) const {
  const SplitDosPath split = SplitLastComponent(dosPath);
  if (!held_.DosDir.empty() && split.Directory == held_.DosDir) {
    // A path in the list directory is found there, however its parents
    // are spelled now.
    if (held_.Fd < 0) return ENOENT;
    spot.DirFd = held_.Fd;
  } else {
    ResolvedPath dir;
    if (drives_.Resolve(split.Directory, dir) != DosError::kNone) return ENOENT;
    spot.Owned = ScopedFd(open(dir.HostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!spot.Owned.valid()) return errno;
    spot.DirFd = spot.Owned.get();
  }
  spot.Name = FindHostSpellingAt(spot.DirFd, split.LastComponent, drives_.Encoding())
                  .value_or(HostSpellingOf(split.LastComponent, drives_.Encoding()));
  return 0;
}

int PosixDos::GetAttributes(const std::string& dosPath, uint8_t& attr) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return GetHostAttributesAt(spot.DirFd, spot.Name, attr);
}

int PosixDos::SetAttributes(const std::string& dosPath, uint8_t attr) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return SetHostAttributesAt(spot.DirFd, spot.Name, attr);
}

// --- Files -------------------------------------------------------------------

FileKind PosixDos::Inspect(const std::string& dosPath) {
  FileSpot spot;
  if (SpotOf(dosPath, spot) != 0) return FileKind::kMissing;
  return InspectAt(spot.DirFd, spot.Name);
}

int PosixDos::OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return OpenRegularForReadingAt(spot.DirFd, spot.Name, dosPath, reader);
}

FileOutcome PosixDos::ReadWholeFile(const std::string& dosPath, FileImage& image) {
  image = FileImage{};
  FileSpot spot;
  // No directory: nothing under the name.
  if (SpotOf(dosPath, spot) != 0) return {};
  return ReadWholeRegularFileAt(spot.DirFd, spot.Name, image);
}

ReplaceOutcome PosixDos::ReplaceFile(const std::string& dosPath, std::string_view bytes,
                                     const FileImage& replaced) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) {
    return {FileOutcome::HostFailed(err), ReplaceStep::kCreating};
  }
  return ReplaceRegularFileAt(spot.DirFd, spot.Name, bytes, replaced);
}

namespace {

// The lock of a save: the locked directory's own descriptor.
struct DirectorySaveLock : SaveLock {
  explicit DirectorySaveLock(ScopedFd fd) : Fd(std::move(fd)) {}
  ScopedFd Fd;
};

}  // namespace

int PosixDos::LockForSaving(const std::string& dosPath, std::unique_ptr<SaveLock>& lock) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  ScopedFd fd;
  if (const int err =
          LockForReplacingAt(spot.DirFd, std::chrono::seconds(kSaveLockWaitSeconds), fd)) {
    return err;
  }
  lock = std::make_unique<DirectorySaveLock>(std::move(fd));
  return 0;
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
                            const std::string& hostCwd, NameEncoding names) {
  PosixDosSetup setup;
  DriveTable drives;
  drives.SetNameEncoding(names);
  if (driveMappings != nullptr) {
    if (std::optional<std::string> error = drives.MapDrives(driveMappings)) {
      setup.Error = std::move(*error);
      return setup;
    }
  }
  if (std::optional<std::string> error = drives.StartIn(hostCwd)) {
    setup.Error = std::move(*error);
    return setup;
  }
  CountrySource country;
  if (countryCode != nullptr && countryCode[0] != '\0') country.CountryCode = countryCode;
  setup.Dos = std::make_unique<PosixDos>(std::move(drives), std::move(country));
  return setup;
}

PosixDosSetup SetUpPosixDosFromEnvironment(NameEncoding names) {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) {
    return {nullptr, "the working directory cannot be read"};
  }
  const std::string hostCwd = cwd;
  std::free(cwd);
  return SetUpPosixDos(std::getenv("NOTIX_DRIVES"), std::getenv("NOTIX_COUNTRY"), hostCwd, names);
}

}  // namespace notix
