#pragma once
// The DOS services on Linux: drives through a DriveTable, the directory
// search over host directories, attributes stored beside the host's own
// bits, the description file's few file operations, and the country record
// from a DOS country code or the locale.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dos/directory_search_posix.h"
#include "dos/dos.h"
#include "dos/drive_table.h"
#include "dos/scoped_fd.h"

namespace notix {

inline constexpr int kPosixDosMajorVersion = 5;

// Where the country record comes from: a DOS country code ("049") when one
// is given, else the LC_TIME conventions of the locale named (""
// = from the environment, as setlocale does).
struct CountrySource {
  std::optional<std::string> CountryCode;
  std::string LocaleName;
};

class PosixDos : public Dos {
 public:
  explicit PosixDos(DriveTable drives, CountrySource country = {});
  ~PosixDos() override;
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;

  int CurrentDrive() override;
  bool SelectDrive(int drive) override;
  std::string CurrentDirectory(int drive) override;
  DosError ChangeDirectory(const std::string& dosPath) override;
  ProgramArgument ReadProgramArgument(std::string_view arg) override;

  DosError HoldDirectory(std::string_view dosDir, std::string& heldAs) override;
  DosError HoldHostDirectory(std::string_view hostDir, std::string& heldAs) override;

  DosError FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                     FindState& state, FindRecord& out) override;
  DosError FindNext(FindState& state, FindRecord& out) override;
  std::size_t HeldEntriesHidden() override { return heldEntriesHidden_; }
  // How many entries the searches have looked at beyond their names (given
  // a status and an attribute look-up): for tests and measurements.
  std::size_t EntriesDescribed() const { return entriesDescribed_; }

  HeldFile LocateFile(std::string_view dosPath) override;
  HeldFile LocateHostFile(std::string_view hostPath) override;
  HeldFile LocateBeside(const HeldFile& file, std::string_view dosName) override;
  std::vector<HeldFile> LocateHostFiles(const std::vector<std::string>& hostPaths) override;
  HeldFile LocateAgain(const HeldFile& file) override;
  std::vector<bool> CaseTwinsOf(const std::vector<HeldFile>& files) override;

  int GetAttributes(const HeldFile& file, uint8_t& attr) override;
  int SetAttributes(const HeldFile& file, uint8_t attr) override;

  CommentOutcome ReadComment(const HeldFile& file, std::optional<std::string>& comment) override;
  CommentOutcome WriteComment(const HeldFile& file, std::string_view comment) override;

  FileKind Inspect(const HeldFile& file) override;
  int OpenForReading(const HeldFile& file, std::unique_ptr<ByteReader>& reader) override;
  FileOutcome ReadWholeFile(const HeldFile& file, FileImage& image) override;
  ReplaceOutcome ReplaceFile(const HeldFile& file, std::string_view bytes,
                             const FileImage& replaced) override;
  int LockForSaving(const HeldFile& file, std::unique_ptr<SaveLock>& lock) override;

  bool IsDirectory(const HeldFile& file) override;
  bool SameDirectory(const HeldFile& a, const HeldFile& b) override;
  int NamesBeside(const HeldFile& file, std::vector<std::string>& names) override;
  MoveOutcome MoveFile(const HeldFile& from, const HeldFile& to, Clash clash) override;
  MoveOutcome CopyFile(const HeldFile& from, const HeldFile& to, Clash clash) override;
  MoveOutcome RemoveFile(const HeldFile& file) override;

  int MajorVersion() override { return kPosixDosMajorVersion; }
  bool QueryCountry(CountryInfo& info) override;

 private:
  // The directory files are located in: open for reading (a search, a
  // save), or the errno value of why it could not be opened; and its host
  // path, for the paths shown.
  // How a file was located in its place, for LocateAgain: the DOS name
  // asked for, and the directory as it stood before its spelling was
  // looked up; nothing when a change right after could leave the directory
  // looking the same.
  struct Located {
    std::string DosName;
    std::optional<FileStamp> Directory;
  };
  struct FilePlace : DosFilePlace {
    ScopedFd Fd;
    int Error = 0;
    std::string HostPath;
    // The files located here, by the host name each was given. Kept as
    // they are located: the program locates from one thread.
    mutable std::map<std::string, Located> LocatedFiles;
    // What the last listing of the held directory found of the
    // description file's other spelling, and the directory as it stood
    // before: the file is located after the listing, which spares a
    // second reading of a directory that has not changed since.
    struct SpellingSeen {
      OtherSpelling Seen;
      FileStamp Directory;
    };
    mutable std::optional<SpellingSeen> DescFileSeen;
  };
  using SharedPlace = std::shared_ptr<const FilePlace>;
  // The places one LocateHostFiles has opened, by the path given and by
  // the directory's identity.
  struct PlacesOpened {
    std::map<std::string, SharedPlace> ByPath;
    std::map<std::pair<uint64_t, uint64_t>, SharedPlace> ByIdentity;
  };
  // The place of a directory reached by a walk.
  static SharedPlace PlaceOf(const SharedDirectory& dir, std::string hostPath);
  // The open directory of `file`, or the errno value of why there is none.
  static int DirectoryOf(const HeldFile& file, int& dirFd);
  // `operation` (MoveAt, CopyAt) on `from` and `to`, in their open directories.
  using FileOperation = MoveOutcome (*)(int fromDir, const std::string& fromName, int toDir,
                                        const std::string& toName, Clash clash);
  static MoveOutcome BetweenDirectories(const HeldFile& from, const HeldFile& to, Clash clash,
                                        FileOperation operation);
  // The file `dosName` in `place`, its spelling found there once.
  HeldFile FileIn(const SharedPlace& place, std::string_view dosName) const;
  // The host directory `hostPath`, absolute or relative to the directory
  // started in.
  SharedDirectory OpenFromStart(const std::string& hostPath) const;
  // The directory `hostPath` names (ending in ".", "..", or the root) as a
  // file of the directory above it, under the name it has there.
  HeldFile DirectoryItself(const std::string& hostPath) const;
  // The place of the directory `dirPath` (relative to the directory started
  // in, or absolute; "" for that directory itself), opened once for all the
  // paths of `opened`.
  SharedPlace PlaceOfPath(const std::string& dirPath, PlacesOpened& opened) const;
  // The place of the same directory opened before for `opened`, or `place`.
  static SharedPlace OpenedOnce(SharedPlace place, PlacesOpened& opened);
  // LocateHostFile through the places opened so far.
  HeldFile HostFileVia(std::string_view hostPath, PlacesOpened& opened) const;
  // Holds `place` as the list directory under the DOS path `heldAs`.
  DosError Hold(std::string heldAs, SharedPlace place, bool isDriveRoot);

  // The list directory, once held.
  struct HeldDirectory {
    std::string DosDir;
    SharedPlace Place;  // nullptr before anything is held
    bool IsDriveRoot = false;
    DosError OpenError = DosError::kNone;  // what a search answers when it could not be opened
  };

  DriveTable drives_;
  HeldDirectory held_;
  CountrySource countrySource_;
  // The country answer, settled on the first query: the listing asks once
  // per line.
  std::optional<std::optional<CountryInfo>> country_;
  std::size_t heldEntriesHidden_ = 0;
  std::size_t entriesDescribed_ = 0;
};

// A PosixDos set up from the environment, or why there is none.
struct PosixDosSetup {
  std::unique_ptr<PosixDos> Dos;
  std::string Error;  // a one-line message, without the program name, when `Dos` is empty
};

// From NOTIX_DRIVES (nullptr: unset), NOTIX_COUNTRY (nullptr or empty: use
// the locale), the directory started in, and how host names read as DOS
// names (UTF-8 in a UTF-8 locale). The directory started in is `startDir`
// (held open), named `hostCwd`.
PosixDosSetup SetUpPosixDos(const char* driveMappings, const char* countryCode,
                            const std::string& hostCwd, SharedDirectory startDir,
                            NameEncoding names = NameEncoding::kBytes);
// The same started in the host directory `hostCwd`, opened by that path:
// for tests, whose start is no working directory.
PosixDosSetup SetUpPosixDos(const char* driveMappings, const char* countryCode,
                            const std::string& hostCwd, NameEncoding names = NameEncoding::kBytes);

// The same from the process's environment and working directory, which is
// opened as "." before its path is read.
PosixDosSetup SetUpPosixDosFromEnvironment(NameEncoding names);

}  // namespace notix
