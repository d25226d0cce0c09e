#pragma once
// A Dos for tests of what the host cannot produce on demand: it forwards
// every call to the Dos it wraps (normally a PosixDos on a temporary
// directory), except the failures, DOS version and country record a test
// sets.

#include <map>
#include <optional>
#include <utility>

#include "dos/dos.h"

namespace notix {

// The operations a fault can be injected into.
enum class DosOp {
  kSelectDrive,
  kChangeDirectory,
  kFindFirst,
  kFindNext,
  kGetAttributes,
  kSetAttributes,
  kOpenForReading,
  kReadByte,  // a Get or Peek of a reader the double handed out
  kReadWholeFile,
  kReplaceFile,
  kLockForSaving,
};

// What an injected fault answers, in the domain of the operation it is
// injected into: a DosError for the directory and find services, an errno
// value for the attribute and file services, and for ReadWholeFile and
// ReplaceFile also an answer that is no host error (kDirectoryRemoved).
struct DosFailure {
  DosFailure(DosError error) : Error(error) {}
  DosFailure(int err) : File(FileOutcome::HostFailed(err)) {}
  DosFailure(FileOutcome file) : File(file) {}

  DosError Error = DosError::kNone;
  FileOutcome File;
};

class DosDouble : public Dos {
 public:
  explicit DosDouble(Dos& inner) : inner_(inner) {}

  // Makes the `nth` call (counting from 1) of `op` fail with `failure`,
  // which must be of the operation's domain (else std::invalid_argument).
  // The call is not forwarded. A failed SelectDrive answers false, whatever
  // the failure; a failed byte read ends the run through FailHost, as a
  // real read failure does.
  void FailCall(DosOp op, int nth, DosFailure failure);
  // The same for the `nth` call and every call after it.
  void FailCallsFrom(DosOp op, int nth, DosFailure failure);
  // How many calls of `op` have been made.
  int CallCount(DosOp op) const;

  void SetMajorVersion(int major) { majorVersion_ = major; }
  void FailCountryQuery() { countryFails_ = true; }
  void SetCountry(const CountryInfo& info) { country_ = info; }

  int CurrentDrive() override { return inner_.CurrentDrive(); }
  bool SelectDrive(int drive) override;
  std::string CurrentDirectory(int drive) override { return inner_.CurrentDirectory(drive); }
  DosError ChangeDirectory(const std::string& dosPath) override;
  DosError HoldDirectory(std::string_view dosDir, std::string& heldAs) override {
    return inner_.HoldDirectory(dosDir, heldAs);
  }
  DosError HoldHostDirectory(std::string_view hostDir, std::string& heldAs) override {
    return inner_.HoldHostDirectory(hostDir, heldAs);
  }
  ProgramArgument ReadProgramArgument(std::string_view arg) override {
    return inner_.ReadProgramArgument(arg);
  }

  DosError FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                     FindState& state, FindRecord& out) override;
  DosError FindNext(FindState& state, FindRecord& out) override;
  std::size_t HeldEntriesHidden() override { return inner_.HeldEntriesHidden(); }

  HeldFile LocateFile(std::string_view dosPath) override { return inner_.LocateFile(dosPath); }
  HeldFile LocateHostFile(std::string_view hostPath) override {
    return inner_.LocateHostFile(hostPath);
  }
  HeldFile LocateBeside(const HeldFile& file, std::string_view dosName) override {
    return inner_.LocateBeside(file, dosName);
  }
  std::vector<HeldFile> LocateHostFiles(const std::vector<std::string>& hostPaths) override {
    return inner_.LocateHostFiles(hostPaths);
  }
  HeldFile LocateAgain(const HeldFile& file) override { return inner_.LocateAgain(file); }
  std::vector<bool> CaseTwinsOf(const std::vector<HeldFile>& files) override {
    return inner_.CaseTwinsOf(files);
  }

  int GetAttributes(const HeldFile& file, uint8_t& attr) override;
  int SetAttributes(const HeldFile& file, uint8_t attr) override;

  CommentOutcome ReadComment(const HeldFile& file, std::optional<std::string>& comment) override {
    return inner_.ReadComment(file, comment);
  }
  CommentOutcome WriteComment(const HeldFile& file, std::string_view comment) override {
    return inner_.WriteComment(file, comment);
  }
  FileKind Inspect(const HeldFile& file) override { return inner_.Inspect(file); }
  int OpenForReading(const HeldFile& file, std::unique_ptr<ByteReader>& reader) override;
  FileOutcome ReadWholeFile(const HeldFile& file, FileImage& image) override;
  // A failed replacement fails at the step set with FailReplaceAt (at the
  // writing by default) and leaves the file alone, as a real one does; a
  // failure at kFlushingDirectory comes after the file was replaced.
  ReplaceOutcome ReplaceFile(const HeldFile& file, std::string_view bytes,
                             const FileImage& replaced) override;
  void FailReplaceAt(ReplaceStep step) { replaceStep_ = step; }
  int LockForSaving(const HeldFile& file, std::unique_ptr<SaveLock>& lock) override;
  bool IsDirectory(const HeldFile& file) override { return inner_.IsDirectory(file); }
  bool SameDirectory(const HeldFile& a, const HeldFile& b) override {
    return inner_.SameDirectory(a, b);
  }
  int NamesBeside(const HeldFile& file, std::vector<std::string>& names) override {
    return inner_.NamesBeside(file, names);
  }
  MoveOutcome MoveFile(const HeldFile& from, const HeldFile& to, Clash clash) override {
    return inner_.MoveFile(from, to, clash);
  }
  MoveOutcome CopyFile(const HeldFile& from, const HeldFile& to, Clash clash) override {
    return inner_.CopyFile(from, to, clash);
  }
  MoveOutcome RemoveFile(const HeldFile& file) override { return inner_.RemoveFile(file); }

  int MajorVersion() override { return majorVersion_ ? *majorVersion_ : inner_.MajorVersion(); }
  bool QueryCountry(CountryInfo& info) override;

  // Counts a call of `op`; the failure it must answer, or nothing to go
  // ahead. Public for the readers the double hands out.
  std::optional<DosFailure> NextCall(DosOp op);

 private:
  struct Fault {
    DosFailure Failure;
    bool Onward;  // also every later call
  };

  void AddFault(DosOp op, int nth, Fault fault);

  Dos& inner_;
  std::map<DosOp, int> calls_;
  std::map<std::pair<DosOp, int>, Fault> faults_;  // by operation and call number
  std::optional<int> majorVersion_;
  bool countryFails_ = false;
  std::optional<CountryInfo> country_;
  ReplaceStep replaceStep_ = ReplaceStep::kWriting;
};

}  // namespace notix
