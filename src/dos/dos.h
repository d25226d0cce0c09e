#pragma once
// The DOS services NOTIX relies on, in DOS terms: drives with their own
// current directories, paths with drive letters and backslashes, find
// first / find next with an attribute mask, attribute bytes, packed FAT
// dates, the country record. The host implementation maps them onto Linux
// (dos_posix.*); DosDouble (dos_double.*) wraps any Dos to inject what the
// host cannot produce on demand.
//
// Paths given to these services are DOS paths ("c:\work\DESCRIPT.ION",
// "/" accepted like "\"). Return values: find and directory services answer
// DOS codes (0 success); file services answer a host errno value (0 success)
// so the caller can name the failure and map it with DosCodeForErrno.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace notix {

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosNoMoreFiles = 18;

// One directory entry as find first / find next report it.
struct FindRecord {
  uint8_t attr = 0;
  uint32_t packedTimeDate = 0;  // FAT form: time in the low 16 bits, date in the high 16
  uint64_t size = 0;            // kept in full; DOS itself held only 32 bits
  std::string name;             // at most 12 characters, as the host spells it
};

// Where a find first / find next search stands.
struct FindState {
  std::vector<FindRecord> entries;
  std::size_t next = 0;
};

// The four fields of the DOS country record that NOTIX reads.
struct CountryInfo {
  uint16_t dateFormat = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char dateSeparator[2] = {'/', 0};
  char timeSeparator[2] = {':', 0};
  uint8_t timeFormat = 0;  // bit 0 set: 24-hour clock
};

// A file open for reading, read byte by byte. A read failure ends the run
// through FailHost with the file's path as the failure location.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // The next byte (0-255), or -1 at the end of the file.
  virtual int Get() = 0;
  // The byte Get would return next, without taking it; -1 at the end.
  virtual int Peek() = 0;
};

// What a name in a directory is, as far as the description file cares.
enum class FileKind {
  kMissing,  // nothing has that name
  kRegular,  // a regular file itself (not a symbolic link to one)
  kOther,    // a link, directory, FIFO, device or socket
};

// A new file being written beside the one it will replace.
struct TempFile {
  int handle = -1;
  std::string dosPath;  // where it stands, in DOS form
};

// A program argument as the command line takes it.
struct ProgramArgument {
  enum class Kind {
    kText,              // a switch, a pattern, a DOS path: taken as DOS would
    kHostPath,          // a host path, in drive form in `text`
    kHostPathOnNoDrive  // a host path that no mapped drive holds
  };
  Kind kind = Kind::kText;
  std::string text;  // the drive form of a host path held by a drive; else the argument
};

class Dos {
 public:
  virtual ~Dos() = default;

  // --- Drives and directories --------------------------------------------
  // The current drive, 1 = A.
  virtual int CurrentDrive() = 0;
  // Makes `drive` (1 = A) current; an unmapped drive is refused (false).
  virtual bool SelectDrive(int drive) = 0;
  // The current directory of `drive` (0 = the current drive) in full form,
  // "C:\WORK" or "C:\"; empty for an unmapped drive.
  virtual std::string CurrentDirectory(int drive) = 0;
  // Makes `dosPath` the current directory of its drive and, when it names a
  // drive, that drive current too. 0, or 3 (path not found) / 15 (no drive).
  virtual int ChangeDirectory(const std::string& dosPath) = 0;
  // The program argument `arg` as the command line takes it. One that begins
  // with "/" and holds a second "/" ("/hom/ann/docs"), or whose first
  // component names an entry of the host root ("/tmp"), is a host path, in
  // drive form when a mapped drive holds it ("/tmp/x" -> "c:/tmp/x"). Every
  // other argument is text, the switches among them ("/12", "/?", "/x").
  virtual ProgramArgument ReadProgramArgument(std::string_view arg) = 0;

  // --- Directory search --------------------------------------------------
  // Searches `dosPattern` (a directory and a last component, here "*.*")
  // for entries whose attributes fit `mask` the DOS way. 0 with the first
  // entry in `out`; 3 when the directory does not exist; 18 when no entry
  // is left; another DOS code for other failures.
  virtual int FindFirst(const std::string& dosPattern, uint8_t mask, FindState& state,
                        FindRecord& out) = 0;
  // 0 with the next entry in `out`, or 18 at the end.
  virtual int FindNext(FindState& state, FindRecord& out) = 0;

  // --- Attributes (never through a symbolic link) -----------------------
  virtual int GetAttributes(const std::string& dosPath, uint8_t& attr) = 0;
  virtual int SetAttributes(const std::string& dosPath, uint8_t attr) = 0;

  // --- Files -------------------------------------------------------------
  virtual FileKind Inspect(const std::string& dosPath) = 0;
  // Opens a regular file for reading without following a symbolic link and
  // without blocking on a FIFO or device; anything else is refused.
  virtual int OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) = 0;
  // Creates, exclusively, a new file in the directory of `dosPath`, with the
  // permission bits of `dosPath` when it is a regular file.
  virtual int CreateTempBeside(const std::string& dosPath, TempFile& temp) = 0;
  virtual int Write(TempFile& temp, std::string_view bytes) = 0;
  virtual int Flush(TempFile& temp) = 0;  // to the disk
  virtual int Close(TempFile& temp) = 0;
  // Renames the closed temporary file over `dosPath`. Only a regular file
  // (or nothing) under that name is replaced: a link, directory, FIFO or
  // device is refused (ELOOP, EISDIR, EINVAL) and keeps what it is.
  virtual int RenameOver(TempFile& temp, const std::string& dosPath) = 0;
  // Closes (if open) and removes the temporary file; failures are ignored.
  virtual void Discard(TempFile& temp) = 0;

  // --- Version and country -----------------------------------------------
  virtual int MajorVersion() = 0;
  // The current country's record; false when the country is unknown.
  virtual bool QueryCountry(CountryInfo& info) = 0;
};

}  // namespace notix
