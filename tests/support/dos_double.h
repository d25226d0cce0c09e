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
};

class DosDouble : public Dos {
 public:
  explicit DosDouble(Dos& inner) : inner_(inner) {}

  // Makes the `nth` call (counting from 1) of `op` fail with `code`: an
  // errno value for the file and attribute services, a DOS code for the
  // directory and find services. The call is not forwarded, but for Close,
  // which releases the descriptor all the same, as on Linux. A failed
  // SelectDrive answers false; a failed byte read ends the run through
  // FailHost, as a real read failure does.
  void FailCall(DosOp op, int nth, int code);
  // The same for the `nth` call and every call after it.
  void FailCallsFrom(DosOp op, int nth, int code);
  // How many calls of `op` have been made.
  int CallCount(DosOp op) const;

  void SetMajorVersion(int major) { majorVersion_ = major; }
  void FailCountryQuery() { countryFails_ = true; }
  void SetCountry(const CountryInfo& info) { country_ = info; }

  int CurrentDrive() override { return inner_.CurrentDrive(); }
  bool SelectDrive(int drive) override;
  std::string CurrentDirectory(int drive) override { return inner_.CurrentDirectory(drive); }
  int ChangeDirectory(const std::string& dosPath) override;
  int HoldDirectory(const std::string& dosDir, const std::string& spelledAs) override {
    return inner_.HoldDirectory(dosDir, spelledAs);
  }
  ProgramArgument ReadProgramArgument(std::string_view arg) override {
    return inner_.ReadProgramArgument(arg);
  }

  int FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                FindState& state, FindRecord& out) override;
  int FindNext(FindState& state, FindRecord& out) override;
  std::size_t HeldNamesLeftOut() override { return inner_.HeldNamesLeftOut(); }

  int GetAttributes(const std::string& dosPath, uint8_t& attr) override;
  int SetAttributes(const std::string& dosPath, uint8_t attr) override;

  FileKind Inspect(const std::string& dosPath) override { return inner_.Inspect(dosPath); }
  int OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) override;
  int ReadWholeFile(const std::string& dosPath, FileImage& image) override;
  // A failed replacement fails at the step set with FailReplaceAt (at the
  // writing by default) and leaves the file alone, as a real one does; a
  // failure at kFlushingDirectory comes after the file was replaced.
  ReplaceOutcome ReplaceFile(const std::string& dosPath, std::string_view bytes,
                             const FileImage& replaced) override;
  void FailReplaceAt(ReplaceStep step) { replaceStep_ = step; }

  int MajorVersion() override { return majorVersion_ ? *majorVersion_ : inner_.MajorVersion(); }
  bool QueryCountry(CountryInfo& info) override;

  // Counts a call of `op`; the code it must fail with, or 0 to go ahead.
  // Public for the readers the double hands out.
  int NextCall(DosOp op);

 private:
  struct Fault {
    int code;
    bool onward;  // also every later call
  };

  Dos& inner_;
  std::map<DosOp, int> calls_;
  std::map<std::pair<DosOp, int>, Fault> faults_;  // by operation and call number
  std::optional<int> majorVersion_;
  bool countryFails_ = false;
  std::optional<CountryInfo> country_;
  ReplaceStep replaceStep_ = ReplaceStep::kWriting;
};

}  // namespace notix
