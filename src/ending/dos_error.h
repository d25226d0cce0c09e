#pragma once
// DOS error codes: the answers of the DOS directory and find services, and
// what a run that a failure of the host ended carries to its exit code.
// Only what NOTIX answers or maps a host error to is named here.

namespace notix {

enum class DosError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kReadFault = 100,
  kWriteFault = 101,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kGeneralFailure = 162,
};

}  // namespace notix
