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
  if (held_.fd >= 0) close(held_.fd);
}

// --- The list directory -------------------------------------------------------

DosError PosixDos::HoldDirectory(const std::string& dosDir, const std::string& spelledAs) {
  if (held_.fd >= 0) close(held_.fd);
  held_ = HeldDirectory{};
  held_.dosDir = dosDir;
  ResolvedPath resolved;
  if (const DosError error = drives_.Resolve(spelledAs, resolved); error != DosError::kNone) {
    held_.openError = error;
    return error;
  }
  held_.hostPath = resolved.hostPath;
  held_.depth = resolved.components.size();
  held_.fd = open(resolved.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (held_.fd < 0) held_.openError = SearchErrorForErrno(errno);
  return held_.openError;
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
  if (!IsHostDirectory(resolved.hostPath)) return DosError::kPathNotFound;
  drives_.SetCurrentComponents(resolved.drive, std::move(resolved.components));
  if (NamesDrive(dosPath)) drives_.SelectDrive(resolved.drive);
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
  state.search.reset();
  const SplitDosPath split = SplitLastComponent(dosPattern);
  const bool inHeld =
      split.directory == held_.dosDir && (held_.fd >= 0 || held_.openError != DosError::kNone);
  int dirFd = -1;
  bool isDriveRoot = false;
  if (inHeld) {
    // Through the held descriptor, never through the directory's path.
    if (held_.openError != DosError::kNone) return held_.openError;
    dirFd = fcntl(held_.fd, F_DUPFD_CLOEXEC, 0);
    isDriveRoot = held_.depth == 0;
  } else {
    ResolvedPath dir;
    if (const DosError error = drives_.Resolve(split.directory, dir); error != DosError::kNone) {
      return error;
    }
    dirFd = open(dir.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    isDriveRoot = dir.IsDriveRoot();
  }
  if (dirFd < 0) return SearchErrorForErrno(errno);
  SearchRequest request{.SearchName = split.lastComponent,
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
  state.search = std::move(search);
  return FindNext(state, out);
}

DosError PosixDos::FindNext(FindState& state, FindRecord& out) {
  auto* search = dynamic_cast<DirectorySearch*>(state.search.get());
  if (search == nullptr) return DosError::kNoMoreFiles;
  const std::size_t before = search->EntriesDescribed();
  const DosError error = search->Next(out);
  entriesDescribed_ += search->EntriesDescribed() - before;
  return error;
}

// --- Attributes --------------------------------------------------------------

int PosixDos::SpotOf(const std::string& dosPath, FileSpot& spot) const {
  const SplitDosPath split = SplitLastComponent(dosPath);
  if (!held_.dosDir.empty() && split.directory == held_.dosDir) {
    // A path in the list directory is found there, however its parents
    // are spelled now.
    if (held_.fd < 0) return ENOENT;
    spot.dirFd = held_.fd;
  } else {
    ResolvedPath dir;
    if (drives_.Resolve(split.directory, dir) != DosError::kNone) return ENOENT;
    spot.owned = ScopedFd(open(dir.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!spot.owned.valid()) return errno;
    spot.dirFd = spot.owned.get();
  }
  spot.name = FindHostSpellingAt(spot.dirFd, split.lastComponent, drives_.Encoding())
                  .value_or(HostSpellingOf(split.lastComponent, drives_.Encoding()));
  return 0;
}

int PosixDos::GetAttributes(const std::string& dosPath, uint8_t& attr) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return GetHostAttributesAt(spot.dirFd, spot.name, attr);
}

int PosixDos::SetAttributes(const std::string& dosPath, uint8_t attr) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return SetHostAttributesAt(spot.dirFd, spot.name, attr);
}

// --- Files -------------------------------------------------------------------

FileKind PosixDos::Inspect(const std::string& dosPath) {
  FileSpot spot;
  if (SpotOf(dosPath, spot) != 0) return FileKind::kMissing;
  return InspectAt(spot.dirFd, spot.name);
}

int PosixDos::OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) return err;
  return OpenRegularForReadingAt(spot.dirFd, spot.name, dosPath, reader);
}

FileOutcome PosixDos::ReadWholeFile(const std::string& dosPath, FileImage& image) {
  image = FileImage{};
  FileSpot spot;
  // No directory: nothing under the name.
  if (SpotOf(dosPath, spot) != 0) return {};
  return ReadWholeRegularFileAt(spot.dirFd, spot.name, image);
}

ReplaceOutcome PosixDos::ReplaceFile(const std::string& dosPath, std::string_view bytes,
                                     const FileImage& replaced) {
  FileSpot spot;
  if (const int err = SpotOf(dosPath, spot)) {
    return {FileOutcome::HostFailed(err), ReplaceStep::kCreating};
  }
  return ReplaceRegularFileAt(spot.dirFd, spot.name, bytes, replaced);
}

// --- Country -----------------------------------------------------------------

bool PosixDos::QueryCountry(CountryInfo& info) {
  if (!country_) {
    if (countrySource_.countryCode) {
      country_ = CountryForCode(*countrySource_.countryCode);
    } else {
      country_ = std::optional<CountryInfo>(CountryFromLocale(countrySource_.localeName.c_str()));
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
      setup.error = std::move(*error);
      return setup;
    }
  }
  if (std::optional<std::string> error = drives.StartIn(hostCwd)) {
    setup.error = std::move(*error);
    return setup;
  }
  CountrySource country;
  if (countryCode != nullptr && countryCode[0] != '\0') country.countryCode = countryCode;
  setup.dos = std::make_unique<PosixDos>(std::move(drives), std::move(country));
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
