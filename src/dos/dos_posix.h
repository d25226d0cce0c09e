#pragma once
// The DOS services on Linux: drives through a DriveTable, the directory
// search over host directories, attributes stored beside the host's own
// bits, the description file's few file operations, and the country record
// from a DOS country code or the locale.

#include <memory>
#include <optional>
#include <string>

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

  DosError HoldDirectory(const std::string& dosDir, const std::string& spelledAs) override;

  DosError FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                     FindState& state, FindRecord& out) override;
  DosError FindNext(FindState& state, FindRecord& out) override;
  std::size_t HeldNamesLeftOut() override { return heldNamesLeftOut_; }
  // How many entries the searches have looked at beyond their names (given
  // a status and an attribute look-up): for tests and measurements.
  std::size_t EntriesDescribed() const { return entriesDescribed_; }

  int GetAttributes(const std::string& dosPath, uint8_t& attr) override;
  int SetAttributes(const std::string& dosPath, uint8_t attr) override;

  FileKind Inspect(const std::string& dosPath) override;
  int OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) override;
  FileOutcome ReadWholeFile(const std::string& dosPath, FileImage& image) override;
  ReplaceOutcome ReplaceFile(const std::string& dosPath, std::string_view bytes,
                             const FileImage& replaced) override;
  int LockForSaving(const std::string& dosPath, std::unique_ptr<SaveLock>& lock) override;

  int MajorVersion() override { return kPosixDosMajorVersion; }
  bool QueryCountry(CountryInfo& info) override;

 private:
  // Where a file operation on a path happens: an open directory (the held
  // one for a path in the list directory) and the name in it.
  struct FileSpot {
    int DirFd = -1;
    ScopedFd Owned;  // a directory opened for this one operation
    std::string Name;
  };
  // The spot of `dosPath`, or an errno value when its directory cannot be
  // opened.
  int SpotOf(const std::string& dosPath, FileSpot& spot) const;

  // The list directory, once held.
  struct HeldDirectory {
    std::string DosDir;
    std::string HostPath;
    std::size_t Depth = 0;  // components below the drive's root: 0 is the root
    int Fd = -1;
    DosError OpenError = DosError::kNone;  // what a search answers when it could not be opened
  };

  DriveTable drives_;
  HeldDirectory held_;
  CountrySource countrySource_;
  // The country answer, settled on the first query: the listing asks once
  // per line.
  std::optional<std::optional<CountryInfo>> country_;
  std::size_t heldNamesLeftOut_ = 0;
  std::size_t entriesDescribed_ = 0;
};

// A PosixDos set up from the environment, or why there is none.
struct PosixDosSetup {
  std::unique_ptr<PosixDos> Dos;
  std::string Error;  // a one-line message, without the program name, when `Dos` is empty
};

// From NOTIX_DRIVES (nullptr: unset), NOTIX_COUNTRY (nullptr or empty: use
// the locale), the host working directory `hostCwd`, and how host names
// read as DOS names (UTF-8 in a UTF-8 locale).
PosixDosSetup SetUpPosixDos(const char* driveMappings, const char* countryCode,
                            const std::string& hostCwd, NameEncoding names = NameEncoding::kBytes);

// The same from the process's environment and working directory.
PosixDosSetup SetUpPosixDosFromEnvironment(NameEncoding names);

}  // namespace notix
