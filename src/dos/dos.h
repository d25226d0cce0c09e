#pragma once
// The DOS services NOTIX relies on, in DOS terms: drives with their own
// current directories, paths with drive letters and backslashes, find
// first / find next with an attribute mask, attribute bytes, packed FAT
// dates, the country record. The host implementation maps them onto Linux
// (dos_posix.*); DosDouble (tests/support/dos_double.*) wraps any Dos to inject what the
// host cannot produce on demand.
//
// Paths given to these services are DOS paths ("c:\work\DESCRIPT.ION",
// "/" accepted like "\"), except where a service says it takes a host path.
// A file is located once (LocateFile and its kin) and every operation on it
// takes that location, never its path again. Each answer is of one domain:
// the directory and find services answer a DosError (kNone on success); the
// attribute services and opening a file answer the host's errno value (0
// on success), which the caller can name (strerror) and map
// (DosErrorForErrno); reading a whole file and replacing one answer a
// FileOutcome, which also tells the answers that are no host error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ending/dos_error.h"

namespace notix {

// The description file of a directory, as NOTIX names the one it creates.
inline constexpr std::string_view kDescFileName = "DESCRIPT.ION";

// --- Drive letters ----------------------------------------------------------
// Drives are numbered from 1 = A to 26 = Z; a drive letter may be written in
// either case.
inline constexpr int kDriveCount = 26;

// The drive `letter` names; nothing for a character that is no letter.
constexpr std::optional<int> DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  return std::nullopt;
}

// Whether `dosPath` begins with a drive: a character and a colon ("c:",
// and also "1:", which names no drive at all).
constexpr bool NamesDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':';
}

// --- Attributes ---------------------------------------------------------------
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// One directory entry as find first / find next report it.
struct FindRecord {
  uint8_t Attr = 0;
  uint32_t PackedTimeDate = 0;  // FAT form: time in the low 16 bits, date in the high 16
  uint64_t Size = 0;            // kept in full; DOS itself held only 32 bits
  // The name as text (UTF-8): in a UTF-8 locale the host name decoded, a
  // byte that is no valid UTF-8 shown by a stand-in (U+FFFD); in any other
  // locale its bytes read as code page 437.
  std::string Name;
  std::string HostName;  // the same name as the host spells it, byte for byte
  // Another entry of the directory has a name that differs from this one
  // only in case (FoldedText): the two are files of their own.
  bool CaseTwin = false;
};

// What a Dos keeps of a search under way; each Dos derives its own.
struct DosSearch {
  virtual ~DosSearch() = default;
};

// Where a find first / find next search stands. What it holds belongs to
// the Dos that began the search.
struct FindState {
  std::unique_ptr<DosSearch> Search;
};

// Which names a search is to return. It is asked about the name (as text,
// as FindRecord::Name gives it) of each entry before anything else about
// the entry is looked up, so that an entry it refuses costs nothing more.
// It must answer alike for names that differ only in case (FoldedText), so
// that the twins of a name it takes are taken too, and every time alike.
// Empty: every name.
using NameFilter = std::function<bool(std::string_view name)>;

// The four fields of the DOS country record that NOTIX reads.
struct CountryInfo {
  uint16_t DateFormat = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char DateSeparator[2] = {'/', 0};
  char TimeSeparator[2] = {':', 0};
  uint8_t TimeFormat = 0;  // bit 0 set: 24-hour clock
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
  // The bytes Get would return next that are already at hand (perhaps
  // none, and none at the end), for taking many at once with Skip.
  virtual std::string_view Ahead() { return {}; }
  // Takes `count` bytes, as many calls of Get would.
  virtual void Skip(std::size_t count) {
    for (; count > 0; --count) Get();
  }
};

// What a name in a directory is, as far as the description file cares.
enum class FileKind {
  kMissing,  // nothing has that name
  kRegular,  // a regular file itself (not a symbolic link to one)
  kOther,    // a link, directory, FIFO, device or socket
};

// What identifies a file's content on the disk, to notice a change made
// by another program after it was read.
struct FileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The largest file ReadWholeFile and OpenForReading take: sixteen times
// 1,024 records of the longest lines the reader keeps, room enough for
// blank lines and other programs' data. A larger file is refused (EFBIG)
// before a byte of it is read: no description file is that large.
inline constexpr uint64_t kReadableFileMax = 16 << 20;

// The whole of a file, read for a save.
struct FileImage {
  FileKind Kind = FileKind::kMissing;  // kOther: not a regular file, nothing read
  std::string Bytes;
  FileStamp Stamp;  // of what was read (kRegular only)
};

// How reading a whole file or replacing one ended.
enum class FileStatus {
  kDone,
  kHostFailed,  // the host refused: FileOutcome::Errno says why
  // The list directory has been removed: nothing can be read or created in
  // it any more.
  kDirectoryRemoved,
  // ReplaceFile only: the file changed (or appeared, or went away) since the
  // image it was given was read; nothing was touched.
  kChangedMeanwhile,
  // ReplaceFile only: the file has more than one name and is not the
  // directory owner's, so another user may have linked it in; nothing was
  // touched.
  kForeignLinks,
};

struct FileOutcome {
  FileStatus Status = FileStatus::kDone;
  int Errno = 0;  // the host's errno value, with kHostFailed

  static FileOutcome HostFailed(int err) { return {FileStatus::kHostFailed, err}; }
  bool Done() const { return Status == FileStatus::kDone; }
};

// The step of a replacement that failed.
enum class ReplaceStep {
  kNone,
  kCreating,           // a new file beside the old one
  kOpeningInPlace,     // the old file itself, to write it in place
  kWriting,            // its content, or the space for it
  kFlushing,           // the content to the disk
  kReplacing,          // the new file taking the old one's name
  kFlushingDirectory,  // the directory to the disk: the file has been replaced already
};

struct ReplaceOutcome : FileOutcome {
  // The step that failed, with kHostFailed and kDirectoryRemoved.
  ReplaceStep Step = ReplaceStep::kNone;
};

// Held by a save from its reading of a file to its replacing; released
// when destroyed.
class SaveLock {
 public:
  virtual ~SaveLock() = default;
};

// How reading or setting the desktop's comment of a file ended.
enum class CommentStatus {
  kDone,
  kSymbolicLink,  // never followed
  kSpecialFile,   // a FIFO, device or socket: none carries user attributes
  kHostFailed,    // CommentOutcome::Errno says why (ENOTSUP: the file system keeps none)
};

struct CommentOutcome {
  CommentStatus Status = CommentStatus::kDone;
  int Errno = 0;         // the host's errno value, with kHostFailed
  bool Written = false;  // a comment was set: the file held another one, or none

  bool Done() const { return Status == CommentStatus::kDone; }
};

// How long a save waits for another NOTIX process's save of the same
// directory to end.
inline constexpr int kSaveLockWaitSeconds = 10;

// What a move or a copy does when something stands under the
// destination's name: replaces it, as mv and cp do, or keeps it (-n).
enum class Clash { kReplace, kKeep };

// How a move, a copy or a removal ended.
enum class MoveStatus {
  kDone,
  kKept,        // the destination's name was taken and Clash::kKeep kept it: nothing done
  kSameFile,    // the source and the destination are one file: nothing done
  kIntoItself,  // a directory into itself or a directory below it: nothing done
  kFailed,      // the host refused at MoveOutcome::Step
};

// The step of a move, a copy or a removal that failed.
enum class MoveStep {
  kNone,
  kLooking,         // at the source, or at what stands under the destination's name
  kRenaming,        // the source to the destination's name: nothing moved
  kCopying,         // the copy, under a hidden name beside the destination: removed again
  kPlacing,         // the complete copy under the destination's name: removed again
  kFlushing,        // the placed copy's directory: the copy is in place, the source untouched
  kRemovingSource,  // a move across file systems: the copy is complete and in place
  kRemoving,        // the file itself (RemoveFile)
};

struct MoveOutcome {
  MoveStatus Status = MoveStatus::kDone;
  MoveStep Step = MoveStep::kNone;
  int Errno = 0;  // the host's errno value, with kFailed
  // Inside a directory tree, the path below its top of the entry that
  // failed ("docs/a.txt"); empty for the top itself.
  std::string Entry;

  // Nothing done, for `status`.
  static MoveOutcome NotDone(MoveStatus status) { return {status, MoveStep::kNone, 0, {}}; }
  static MoveOutcome FailedAt(MoveStep step, int err, std::string entry = {}) {
    return {MoveStatus::kFailed, step, err, std::move(entry)};
  }
  bool Done() const { return Status == MoveStatus::kDone; }
};

// How the command line takes a program argument.
enum class ArgumentKind {
  kText,              // a switch, a pattern, a DOS path: taken as DOS would
  kHostPath,          // a host path, in drive form
  kHostPathOnNoDrive  // a host path that no mapped drive holds
};

// A program argument as the command line takes it.
struct ProgramArgument {
  ArgumentKind Kind = ArgumentKind::kText;
  std::string Text;  // the drive form of a host path held by a drive; else the argument
  // A host path as given, byte for byte: the directory it names is opened
  // by these bytes (HoldHostDirectory), never by its drive form.
  std::string HostPath;
};

// What a Dos keeps of the directory a located file lies in; each Dos
// derives its own.
struct DosFilePlace {
  virtual ~DosFilePlace() = default;
};

// A file located once: the directory it lies in, held open, and its name
// there as the host spells it. Every operation on the file goes through
// them, so that renaming or replacing the directory or a parent cannot
// redirect a read or a write, and no name is looked up or parsed again.
// Copies share the directory. One made by default lies nowhere: every
// operation on it answers as for a directory that does not exist.
struct HeldFile {
  std::string HostName;   // its name in its directory, byte for byte
  std::string ShownPath;  // its host path as the host spells it, for messages
  std::shared_ptr<const DosFilePlace> Place;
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
  // drive, that drive current too. kNone, kPathNotFound or kInvalidDrive.
  virtual DosError ChangeDirectory(const std::string& dosPath) = 0;
  // The program argument `arg` as the command line takes it. One that begins
  // with "/" and holds a second "/" ("/hom/ann/docs"), or whose first
  // component names an entry of the host root ("/tmp"), is a host path, in
  // drive form when a mapped drive holds it ("/tmp/x" -> "c:/tmp/x"). Every
  // other argument is text, the switches among them ("/12", "/?", "/x").
  virtual ProgramArgument ReadProgramArgument(std::string_view arg) = 0;

  // --- The list directory ------------------------------------------------
  // Opens the directory `dosDir` and holds it for the rest of the run:
  // "" is the current directory itself (at start-up the working directory,
  // held since), else a DOS path resolved component by component through
  // open directories from there or from the drive's root ("." stays, ".."
  // goes up but never above the root, each component found as the host
  // spells it), never by reading a host name as DOS text. Answers in
  // `heldAs` the DOS path it is held under, in lower case and ending in a
  // backslash ("c:\work\docs\"), also when it cannot be opened: a search
  // whose directory part is that text, and LocateFile of a file in it, go
  // through the held directory. kNone, or the error that a search of it
  // answers from then on (kPathNotFound when it does not exist,
  // kInvalidDrive for an unmapped drive).
  virtual DosError HoldDirectory(std::string_view dosDir, std::string& heldAs) = 0;
  // The same for the directory a host path argument names
  // (ProgramArgument::HostPath, or the part of it before its last "/"):
  // opened by its own bytes, "." and ".." counted by name as its drive form
  // counts them; `heldAs` is its drive form.
  virtual DosError HoldHostDirectory(std::string_view hostDir, std::string& heldAs) = 0;

  // --- Directory search --------------------------------------------------
  // Searches `dosPattern` (a directory and a last component, here "*.*")
  // for entries that `wanted` takes and whose attributes fit `mask` the DOS
  // way; only the entries `wanted` takes are looked at beyond their names.
  // Every entry of the host directory is a candidate, whatever its name:
  // names differing only in case are two entries, each marked CaseTwin; a
  // name beginning with a dot is hidden. kNone with the first entry in
  // `out`; kPathNotFound when the directory does not exist; kNoMoreFiles
  // when no entry is left; another error for other failures.
  virtual DosError FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                             FindState& state, FindRecord& out) = 0;
  // kNone with the next entry in `out`, or kNoMoreFiles at the end.
  virtual DosError FindNext(FindState& state, FindRecord& out) = 0;
  // How many entries of the held directory its last search passed over
  // for their attributes alone: entries `wanted` took whose hidden or
  // system bit the mask excludes (a name beginning with a dot among them).
  // Counted as the search goes; 0 before any search of it.
  virtual std::size_t HeldEntriesHidden() = 0;

  // --- Files located once ------------------------------------------------
  // The file `dosPath`: in the held directory when its directory part is
  // the text that directory is held under, else in the directory its path
  // resolves to (as HoldDirectory resolves one). Its name is the entry the
  // last component finds, looked up once (the exact spelling first, else
  // the smallest twin that differs only in case), or the component's own
  // host spelling when none does.
  virtual HeldFile LocateFile(std::string_view dosPath) = 0;
  // The file the host path `hostPath` names (relative to the working
  // directory at start-up, or absolute): its directory opened by the bytes
  // before the last "/", its name the bytes after it, whatever they hold (a
  // backslash, a colon, a byte of no character). A path that ends in "/",
  // ".", or ".." names that directory itself, in the directory above it.
  virtual HeldFile LocateHostFile(std::string_view hostPath) = 0;
  // The file `dosName` in the directory where `file` lies, found as
  // LocateFile finds a name.
  virtual HeldFile LocateBeside(const HeldFile& file, std::string_view dosName) = 0;
  // The files the host paths name, each as LocateHostFile locates it, in
  // the same order. Paths whose files lie in one directory, however they
  // spell it, share one Place: the directory is opened once.
  virtual std::vector<HeldFile> LocateHostFiles(const std::vector<std::string>& hostPaths) = 0;
  // `file` as its directory spells it now, for a save: the same file while
  // something stands under its name, or while the directory is unchanged
  // since the file was located; else the name it was located by is found
  // again, as LocateBeside finds one, so that a file another program
  // created meanwhile in another spelling is the one saved.
  virtual HeldFile LocateAgain(const HeldFile& file) = 0;

  // For each of `files`, whether another entry of the directory where it
  // lies has a name that differs from the file's only in case
  // (FindRecord::CaseTwin). Each directory is read once, however many of
  // its files are asked about.
  virtual std::vector<bool> CaseTwinsOf(const std::vector<HeldFile>& files) = 0;

  // --- Attributes (never through a symbolic link) -----------------------
  // 0, or the host's errno value (ELOOP for a symbolic link).
  virtual int GetAttributes(const HeldFile& file, uint8_t& attr) = 0;
  virtual int SetAttributes(const HeldFile& file, uint8_t attr) = 0;

  // --- The desktop's comment (user.xdg.comment; never through a link) ------
  // The comment of a regular file or directory; nothing when it has none.
  virtual CommentOutcome ReadComment(const HeldFile& file, std::optional<std::string>& comment) = 0;
  // Gives a regular file or directory the comment, unless it holds that
  // already. A file its owner made read-only is not changed (EACCES), nor a
  // file with several names that is not the directory owner's (EPERM).
  virtual CommentOutcome WriteComment(const HeldFile& file, std::string_view comment) = 0;

  // --- Files -------------------------------------------------------------
  // What stands under the file's name, without following a symbolic link.
  virtual FileKind Inspect(const HeldFile& file) = 0;
  // Opens a regular file for reading without following a symbolic link and
  // without blocking on a FIFO or device; anything else is refused. 0, or
  // the host's errno value (EFBIG for a file larger than kReadableFileMax;
  // a reading that goes past it, as the file grows, ends the run so). A
  // read failure later names the file's ShownPath.
  virtual int OpenForReading(const HeldFile& file, std::unique_ptr<ByteReader>& reader) = 0;
  // Reads the whole of the regular file into `image`, the same way.
  // Nothing under the name is kMissing, done; a link, directory, FIFO,
  // device or socket is kOther, done with nothing read; a file that cannot
  // be read fails with its errno value (kDirectoryRemoved once its
  // directory is gone), one larger than kReadableFileMax with EFBIG.
  virtual FileOutcome ReadWholeFile(const HeldFile& file, FileImage& image) = 0;
  // Gives the regular file (or a new file under its name, when `replaced`
  // says there was none) the content `bytes`. A reader sees the old content
  // or the new, never a mix; a failure leaves the old file as it was and
  // nothing beside it. The new file keeps the old one's owner and group
  // (where the process may set them), its permission bits without
  // set-user-ID and set-group-ID, its ACL and its other extended
  // attributes. Where nothing may be created beside the file, where it has
  // more than one name, or where the new file could not be given the old
  // one's owner, it is written in place, its space reserved first. A file
  // its owner may not write (read-only) is not written (EACCES); nor is a
  // file with several names that is not the directory owner's
  // (kForeignLinks). When the file is no longer what `replaced` describes,
  // nothing is done and the answer is kChangedMeanwhile.
  virtual ReplaceOutcome ReplaceFile(const HeldFile& file, std::string_view bytes,
                                     const FileImage& replaced) = 0;
  // Waits until no other NOTIX process is saving in the directory of
  // `dosPath` (at most kSaveLockWaitSeconds), then holds that directory
  // for one save until `lock` is destroyed, and removes the temporary
  // files that saves of killed NOTIX processes left there. 0, also where
  // the file system locks nothing (programs that do not lock are merged
  // with all the same); EWOULDBLOCK when another process held the
  // directory for the whole wait; or the host's errno value.
  virtual int LockForSaving(const HeldFile& file, std::unique_ptr<SaveLock>& lock) = 0;

  // --- Moving, copying and removing files ---------------------------------
  // None of these follows a symbolic link: a link is moved, copied or
  // removed as a link.
  // Whether the file is a directory, following a symbolic link, as mv and
  // cp take a destination to move or copy into.
  virtual bool IsDirectory(const HeldFile& file) = 0;
  // Whether `a` and `b` lie in one directory, however their paths spell it.
  virtual bool SameDirectory(const HeldFile& a, const HeldFile& b) = 0;
  // The names of every entry of the directory where `file` lies, as the
  // host spells them, without "." and "..": 0, or the host's errno value.
  virtual int NamesBeside(const HeldFile& file, std::vector<std::string>& names) = 0;
  // Moves (renames) `from` to the name `to`, within a file system by one
  // rename; across file systems as a copy (see CopyFile) whose data is
  // flushed before the source is removed.
  virtual MoveOutcome MoveFile(const HeldFile& from, const HeldFile& to, Clash clash) = 0;
  // Copies `from` to the name `to` as cp -a does: a directory with its
  // whole tree, a symbolic link as a link, with the owner, the permission
  // bits, the times and the extended attributes (the ACLs among them)
  // kept where the process may set them. The copy is made under a hidden
  // name beside `to`, flushed, and only then put under that name; a failure
  // leaves nothing of it.
  virtual MoveOutcome CopyFile(const HeldFile& from, const HeldFile& to, Clash clash) = 0;
  // Removes the file, or the directory when it is empty, as rm -d does.
  virtual MoveOutcome RemoveFile(const HeldFile& file) = 0;

  // --- Version and country -----------------------------------------------
  virtual int MajorVersion() = 0;
  // The current country's record; false when the country is unknown.
  virtual bool QueryCountry(CountryInfo& info) = 0;
};

}  // namespace notix
