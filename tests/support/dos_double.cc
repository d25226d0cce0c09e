/*
 * Each call of an operation is counted from 1 and checked against the faults a test injected. The
 * call then either answers the injected failure in the operation's own domain or forwards to the
 * wrapped Dos. Readers that OpenForReading hands out are wrapped, so every Get or Peek also counts
 * as a kReadByte call. AddFault refuses a failure outside the operation's domain when it is set,
 * not when the call is made. ReplaceFile can let the real replacement run before it reports a
 * failure.
 */
#include "support/dos_double.h"

#include <stdexcept>

#include "dos/host_errors.h"

namespace notix {
namespace {

// A reader that fails where the double says so, and reads through otherwise.
class FaultyReader : public ByteReader {
 public:
  FaultyReader(std::unique_ptr<ByteReader> inner, DosDouble& owner, std::string shownPath)
      : inner_(std::move(inner)), owner_(owner), shownPath_(std::move(shownPath)) {}

  int Get() override {
    CheckFault();
    return inner_->Get();
  }
  int Peek() override {
    CheckFault();
    return inner_->Peek();
  }

 private:
  void CheckFault() {
    // The call is counted before the inner reader is touched, so a fault on the nth read fires
    // before that byte is consumed.
    if (const std::optional<DosFailure> failure = owner_.NextCall(DosOp::kReadByte)) {
      FailHost(failure->File.Errno, IoDirection::kReading, "reading", shownPath_);
    }
  }

  std::unique_ptr<ByteReader> inner_;
  DosDouble& owner_;
  std::string shownPath_;
};

// Whether `failure` lies in the domain of what `op` answers.
bool FitsOperation(DosOp op, const DosFailure& failure) {
  // Every DosOp has a case here, so the final false is reached only for a value outside the enum.
  switch (op) {
    case DosOp::kSelectDrive:
      return true;
    case DosOp::kChangeDirectory:
    case DosOp::kFindFirst:
    case DosOp::kFindNext:
      // A failure holding kNone would let a call that was not forwarded look successful.
      return failure.Error != DosError::kNone;
    case DosOp::kReadWholeFile:
    case DosOp::kReplaceFile:
      // A done outcome or kChangedMeanwhile is refused for these two operations.
      return !failure.File.Done() && failure.File.Status != FileStatus::kChangedMeanwhile;
    case DosOp::kGetAttributes:
    case DosOp::kSetAttributes:
    case DosOp::kOpenForReading:
    case DosOp::kReadByte:
    case DosOp::kLockForSaving:
      return failure.File.Status == FileStatus::kHostFailed;
  }
  return false;
}

}  // namespace

void DosDouble::AddFault(DosOp op, int nth, Fault fault) {
  if (!FitsOperation(op, fault.Failure)) {
    throw std::invalid_argument("DosDouble: a failure of another domain than the operation's");
  }
  // Setting the same operation and call number again replaces the earlier fault.
  faults_.insert_or_assign({op, nth}, fault);
}

void DosDouble::FailCall(DosOp op, int nth, DosFailure failure) {
  AddFault(op, nth, Fault{failure, false});
}

void DosDouble::FailCallsFrom(DosOp op, int nth, DosFailure failure) {
  AddFault(op, nth, Fault{failure, true});
}

int DosDouble::CallCount(DosOp op) const {
  const auto found = calls_.find(op);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<DosFailure> DosDouble::NextCall(DosOp op) {
  // operator[] starts an unseen operation at zero, so its first call counts as 1 and matches nth
  // 1.
  const int call = ++calls_[op];
  const auto exact = faults_.find({op, call});
  // An exact fault wins over onward ones. For example, with FailCallsFrom(op, 2, x) and
  // FailCall(op, 3, y), call 3 answers y and call 4 answers x again.
  if (exact != faults_.end()) return exact->second.Failure;
  // The latest onward fault that has started, if any.
  std::optional<DosFailure> failure;
  // The map is ordered by call number, so the last match is the onward fault with the highest
  // start not above this call.
  for (const auto& [key, fault] : faults_) {
    if (key.first == op && fault.Onward && key.second <= call) failure = fault.Failure;
  }
  return failure;
}

bool DosDouble::SelectDrive(int drive) {
  // Any failure answers false, and the drive is not selected.
  if (NextCall(DosOp::kSelectDrive)) return false;
  return inner_.SelectDrive(drive);
}

DosError DosDouble::ChangeDirectory(const std::string& dosPath) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kChangeDirectory)) {
    return failure->Error;
  }
  return inner_.ChangeDirectory(dosPath);
}

DosError DosDouble::FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                              FindState& state, FindRecord& out) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kFindFirst)) {
    return failure->Error;
  }
  return inner_.FindFirst(dosPattern, mask, wanted, state, out);
}

DosError DosDouble::FindNext(FindState& state, FindRecord& out) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kFindNext)) {
    return failure->Error;
  }
  return inner_.FindNext(state, out);
}

int DosDouble::GetAttributes(const HeldFile& file, uint8_t& attr) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kGetAttributes)) {
    return failure->File.Errno;
  }
  return inner_.GetAttributes(file, attr);
}

int DosDouble::SetAttributes(const HeldFile& file, uint8_t attr) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kSetAttributes)) {
    return failure->File.Errno;
  }
  return inner_.SetAttributes(file, attr);
}

int DosDouble::OpenForReading(const HeldFile& file, std::unique_ptr<ByteReader>& reader) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kOpenForReading)) {
    return failure->File.Errno;
  }
  std::unique_ptr<ByteReader> opened;
  if (const int err = inner_.OpenForReading(file, opened)) return err;
  // Wrapping routes later byte reads through NextCall under kReadByte.
  reader = std::make_unique<FaultyReader>(std::move(opened), *this, file.ShownPath);
  return 0;
}

FileOutcome DosDouble::ReadWholeFile(const HeldFile& file, FileImage& image) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kReadWholeFile)) {
    return failure->File;
  }
  return inner_.ReadWholeFile(file, image);
}

ReplaceOutcome DosDouble::ReplaceFile(const HeldFile& file, std::string_view bytes,
                                      const FileImage& replaced) {
  const std::optional<DosFailure> failure = NextCall(DosOp::kReplaceFile);
  if (!failure) return inner_.ReplaceFile(file, bytes, replaced);
  // At kFlushingDirectory the real replacement runs first. If the replacement fails, its own
  // outcome is returned. Otherwise the injected failure is reported although the file was
  // replaced. At any other step the file is left alone.
  if (replaceStep_ == ReplaceStep::kFlushingDirectory) {
    const ReplaceOutcome done = inner_.ReplaceFile(file, bytes, replaced);
    if (!done.Done()) return done;
  }
  return {failure->File, replaceStep_};
}

int DosDouble::LockForSaving(const HeldFile& file, std::unique_ptr<SaveLock>& lock) {
  if (const std::optional<DosFailure> failure = NextCall(DosOp::kLockForSaving)) {
    return failure->File.Errno;
  }
  return inner_.LockForSaving(file, lock);
}

bool DosDouble::QueryCountry(CountryInfo& info) {
  // A failing query wins over a country record set with SetCountry.
  if (countryFails_) return false;
  if (country_) {
    info = *country_;
    return true;
  }
  return inner_.QueryCountry(info);
}

}  // namespace notix
