#include "dos/dos_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/attributes_posix.h"
#include "dos/country_host.h"
#include "dos/host_files_posix.h"

namespace notix {
namespace {

// The host directory that holds `path`.
std::string ParentOf(const ResolvedPath& path, const DriveTable& drives) {
  std::vector<std::string> parent = path.components;
  if (!parent.empty()) parent.pop_back();
  return drives.HostPathOf(path.drive, parent);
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
    out += components[i];
  }
  return out;
}

int PosixDos::ChangeDirectory(const std::string& dosPath) {
  if (dosPath.empty()) return kDosPathNotFound;
  ResolvedPath resolved;
  if (const int code = drives_.Resolve(dosPath, resolved)) return code;
  if (!IsHostDirectory(resolved.hostPath)) return kDosPathNotFound;
  drives_.SetCurrentComponents(resolved.drive, std::move(resolved.components));
  if (DriveTable::NamesDrive(dosPath)) drives_.SelectDrive(resolved.drive);
  return 0;
}

ProgramArgument PosixDos::ReadProgramArgument(std::string_view arg) {
  if (!IsHostPathArgument(arg)) return {ProgramArgument::Kind::kText, std::string(arg)};
  if (std::optional<std::string> driveForm = drives_.DriveFormOf(arg)) {
    return {ProgramArgument::Kind::kHostPath, std::move(*driveForm)};
  }
  return {ProgramArgument::Kind::kHostPathOnNoDrive, std::string(arg)};
}

// --- Directory search ------------------------------------------------------

int PosixDos::FindFirst(const std::string& dosPattern, uint8_t mask, FindState& state,
                        FindRecord& out) {
  state.entries.clear();
  state.next = 0;
  const SplitDosPath split = SplitLastComponent(dosPattern);
  ResolvedPath dir;
  if (const int code = drives_.Resolve(split.directory, dir)) return code;
  if (!snapshot_ || !SnapshotIsCurrent(*snapshot_, dir.hostPath, dir.IsDriveRoot())) {
    snapshot_.emplace();
    if (const int code = ReadDirectorySnapshot(dir.hostPath, dir.IsDriveRoot(), *snapshot_)) {
      snapshot_.reset();
      return code;
    }
  }
  for (const FindRecord& record : snapshot_->records) {
    if (FitsMask(record.attr, mask) && MatchesSearchName(split.lastComponent, record.name)) {
      state.entries.push_back(record);
    }
  }
  return FindNext(state, out);
}

int PosixDos::FindNext(FindState& state, FindRecord& out) {
  if (state.next >= state.entries.size()) return kDosNoMoreFiles;
  out = state.entries[state.next++];
  return 0;
}

// --- Attributes --------------------------------------------------------------

int PosixDos::HostPathOf(const std::string& dosPath, ResolvedPath& resolved) const {
  return drives_.Resolve(dosPath, resolved) == 0 ? 0 : ENOENT;
}

int PosixDos::GetAttributes(const std::string& dosPath, uint8_t& attr) {
  ResolvedPath resolved;
  if (const int err = HostPathOf(dosPath, resolved)) return err;
  const std::string name = resolved.components.empty() ? "" : resolved.components.back();
  return GetHostAttributes(resolved.hostPath, name, attr);
}

int PosixDos::SetAttributes(const std::string& dosPath, uint8_t attr) {
  ForgetSnapshot();
  ResolvedPath resolved;
  if (const int err = HostPathOf(dosPath, resolved)) return err;
  return SetHostAttributes(resolved.hostPath, attr);
}

// --- Files -------------------------------------------------------------------

FileKind PosixDos::Inspect(const std::string& dosPath) {
  ResolvedPath resolved;
  if (HostPathOf(dosPath, resolved) != 0) return FileKind::kMissing;
  return InspectHostPath(resolved.hostPath);
}

int PosixDos::OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) {
  ResolvedPath resolved;
  if (const int err = HostPathOf(dosPath, resolved)) return err;
  return OpenRegularForReading(resolved.hostPath, dosPath, reader);
}

int PosixDos::CreateTempBeside(const std::string& dosPath, TempFile& temp) {
  ForgetSnapshot();
  // The temporary name goes where the last component stands; a path that
  // ends in a directory ("c:\work\", "..") names no file to stand beside.
  const SplitDosPath split = SplitLastComponent(dosPath);
  if (split.lastComponent.empty() || split.lastComponent == "." || split.lastComponent == "..") {
    return EISDIR;
  }
  ResolvedPath resolved;
  if (const int err = HostPathOf(dosPath, resolved)) return err;
  std::string name;
  int fd = -1;
  const std::string hostDir = ParentOf(resolved, drives_);
  if (const int err = CreateExclusiveIn(hostDir, resolved.hostPath, name, fd)) return err;
  temp.handle = fd;
  temp.dosPath = split.directory + name;
  return 0;
}

int PosixDos::Write(TempFile& temp, std::string_view bytes) {
  ForgetSnapshot();
  if (temp.handle < 0) return EBADF;
  return WriteAll(temp.handle, bytes);
}

int PosixDos::Flush(TempFile& temp) {
  if (temp.handle < 0) return EBADF;
  return fsync(temp.handle) == 0 ? 0 : errno;
}

int PosixDos::Close(TempFile& temp) {
  ForgetSnapshot();
  if (temp.handle < 0) return EBADF;
  const int result = close(temp.handle);
  temp.handle = -1;
  // After EINTR Linux has closed the descriptor all the same.
  return result == 0 || errno == EINTR ? 0 : errno;
}

int PosixDos::RenameOver(TempFile& temp, const std::string& dosPath) {
  ForgetSnapshot();
  ResolvedPath from;
  ResolvedPath to;
  if (const int err = HostPathOf(temp.dosPath, from)) return err;
  if (const int err = HostPathOf(dosPath, to)) return err;
  // Only a regular file is replaced: a link, directory, FIFO or device under
  // the name keeps what it is.
  if (const int refusal = RefusalFor(to.hostPath)) return refusal;
  if (rename(from.hostPath.c_str(), to.hostPath.c_str()) != 0) return errno;
  // Once renamed, the temporary name is gone: a later Discard must not
  // find another file under it case-insensitively.
  temp.dosPath.clear();
  return SyncDirectory(ParentOf(to, drives_));
}

void PosixDos::Discard(TempFile& temp) {
  ForgetSnapshot();
  if (temp.handle >= 0) close(temp.handle);
  temp.handle = -1;
  ResolvedPath resolved;
  if (!temp.dosPath.empty() && HostPathOf(temp.dosPath, resolved) == 0) {
    unlink(resolved.hostPath.c_str());
  }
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
                            const std::string& hostCwd) {
  PosixDosSetup setup;
  DriveTable drives;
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

PosixDosSetup SetUpPosixDosFromEnvironment() {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) {
    return {nullptr, "the working directory cannot be read"};
  }
  const std::string hostCwd = cwd;
  std::free(cwd);
  return SetUpPosixDos(std::getenv("NOTIX_DRIVES"), std::getenv("NOTIX_COUNTRY"), hostCwd);
}

}  // namespace notix
