#include "support/dos_double.h"

#include "dos/host_errors.h"

namespace notix {
namespace {

// A reader that fails where the double says so, and reads through otherwise.
class FaultyReader : public ByteReader {
 public:
  FaultyReader(std::unique_ptr<ByteReader> inner, DosDouble& owner, std::string dosPath)
      : inner_(std::move(inner)), owner_(owner), dosPath_(std::move(dosPath)) {}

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
    if (const int err = owner_.NextCall(DosOp::kReadByte)) {
      FailHost(err, IoDirection::kReading, "reading", dosPath_);
    }
  }

  std::unique_ptr<ByteReader> inner_;
  DosDouble& owner_;
  std::string dosPath_;
};

}  // namespace

void DosDouble::FailCall(DosOp op, int nth, int code) { faults_[{op, nth}] = {code, false}; }

void DosDouble::FailCallsFrom(DosOp op, int nth, int code) { faults_[{op, nth}] = {code, true}; }

int DosDouble::CallCount(DosOp op) const {
  const auto found = calls_.find(op);
  return found == calls_.end() ? 0 : found->second;
}

int DosDouble::NextCall(DosOp op) {
  const int call = ++calls_[op];
  const auto exact = faults_.find({op, call});
  if (exact != faults_.end()) return exact->second.code;
  // The latest onward fault that has started, if any.
  int code = 0;
  for (const auto& [key, fault] : faults_) {
    if (key.first == op && fault.onward && key.second <= call) code = fault.code;
  }
  return code;
}

bool DosDouble::SelectDrive(int drive) {
  if (NextCall(DosOp::kSelectDrive) != 0) return false;
  return inner_.SelectDrive(drive);
}

int DosDouble::ChangeDirectory(const std::string& dosPath) {
  if (const int code = NextCall(DosOp::kChangeDirectory)) return code;
  return inner_.ChangeDirectory(dosPath);
}

int DosDouble::FindFirst(const std::string& dosPattern, uint8_t mask, const NameFilter& wanted,
                         FindState& state, FindRecord& out) {
  if (const int code = NextCall(DosOp::kFindFirst)) return code;
  return inner_.FindFirst(dosPattern, mask, wanted, state, out);
}

int DosDouble::FindNext(FindState& state, FindRecord& out) {
  if (const int code = NextCall(DosOp::kFindNext)) return code;
  return inner_.FindNext(state, out);
}

int DosDouble::GetAttributes(const std::string& dosPath, uint8_t& attr) {
  if (const int err = NextCall(DosOp::kGetAttributes)) return err;
  return inner_.GetAttributes(dosPath, attr);
}

int DosDouble::SetAttributes(const std::string& dosPath, uint8_t attr) {
  if (const int err = NextCall(DosOp::kSetAttributes)) return err;
  return inner_.SetAttributes(dosPath, attr);
}

int DosDouble::OpenForReading(const std::string& dosPath, std::unique_ptr<ByteReader>& reader) {
  if (const int err = NextCall(DosOp::kOpenForReading)) return err;
  std::unique_ptr<ByteReader> opened;
  if (const int err = inner_.OpenForReading(dosPath, opened)) return err;
  reader = std::make_unique<FaultyReader>(std::move(opened), *this, dosPath);
  return 0;
}

int DosDouble::ReadWholeFile(const std::string& dosPath, FileImage& image) {
  if (const int err = NextCall(DosOp::kReadWholeFile)) return err;
  return inner_.ReadWholeFile(dosPath, image);
}

ReplaceOutcome DosDouble::ReplaceFile(const std::string& dosPath, std::string_view bytes,
                                      const FileImage& replaced) {
  const int err = NextCall(DosOp::kReplaceFile);
  if (err == 0) return inner_.ReplaceFile(dosPath, bytes, replaced);
  if (replaceStep_ == ReplaceStep::kFlushingDirectory) {
    const ReplaceOutcome done = inner_.ReplaceFile(dosPath, bytes, replaced);
    if (done.err != 0) return done;
  }
  return {err, replaceStep_};
}

bool DosDouble::QueryCountry(CountryInfo& info) {
  if (countryFails_) return false;
  if (country_) {
    info = *country_;
    return true;
  }
  return inner_.QueryCountry(info);
}

}  // namespace notix
