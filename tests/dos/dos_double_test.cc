/*
 * Tests DosDouble over a real PosixDos whose D: is a temporary tree and whose country code is 049.
 * Every call is forwarded, except that a test can fail the nth call of one operation, or every
 * call from the nth on, with a code of that operation's kind. It can also fail a replacement at a
 * chosen step and override the version and country answers. Failed calls still count.
 */
#include "support/dos_double.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "dos/dos_posix.h"
#include "ending/run_ending.h"
#include "support/temp_drives.h"
#include "support/temp_tree.h"

namespace notix {
namespace {

// A DosDouble over a real PosixDos whose D: is a temporary tree.
class DosDoubleTest : public testing::Test {
 protected:
  // posix_ is declared before dos_, so it is destroyed after the wrapper that refers to it.
  void SetUp() override {
    posix_ = std::make_unique<PosixDos>(DriveOn('D', tree_.Root(), tree_.Root()),
                                        CountrySource{"049", ""});
    dos_ = std::make_unique<DosDouble>(*posix_);
  }

  TempTree tree_;
  std::unique_ptr<PosixDos> posix_;
  std::unique_ptr<DosDouble> dos_;
};

TEST_F(DosDoubleTest, FailsTheNamedCallAndForwardsTheOthers) {
  // Only the second replacement fails. The first creates DESCRIPT.ION from an empty image, the
  // third writes "three", and the count of 3 includes the failure.
  dos_->FailCall(DosOp::kReplaceFile, 2, ENOSPC);
  FileImage none;
  EXPECT_TRUE(dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "one", none).Done());
  FileImage image;
  ASSERT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("DESCRIPT.ION"), image).Done());
  const ReplaceOutcome failed = dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "two", image);
  EXPECT_EQ(failed.Errno, ENOSPC);
  EXPECT_EQ(failed.Step, ReplaceStep::kWriting);
  EXPECT_TRUE(dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "three", image).Done());
  EXPECT_EQ(dos_->CallCount(DosOp::kReplaceFile), 3);
  EXPECT_EQ(tree_.Read("DESCRIPT.ION"), "three");
}

TEST_F(DosDoubleTest, AFailureAfterTheReplacementComesAfterIt) {
  dos_->FailCall(DosOp::kReplaceFile, 1, EIO);
  // The failure is reported at the directory-flush step, after the content has already been
  // replaced.
  dos_->FailReplaceAt(ReplaceStep::kFlushingDirectory);
  const ReplaceOutcome failed =
      dos_->ReplaceFile(dos_->LocateFile("DESCRIPT.ION"), "new", FileImage{});
  EXPECT_EQ(failed.Errno, EIO);
  EXPECT_EQ(failed.Step, ReplaceStep::kFlushingDirectory);
  EXPECT_EQ(tree_.Read("DESCRIPT.ION"), "new");
}

TEST_F(DosDoubleTest, FailsEveryCallFromTheNthOn) {
  tree_.File("a");
  // The first call goes through (0); the second and every later call get EROFS.
  dos_->FailCallsFrom(DosOp::kSetAttributes, 2, EROFS);
  EXPECT_EQ(dos_->SetAttributes(dos_->LocateFile("a"), 0x20), 0);
  EXPECT_EQ(dos_->SetAttributes(dos_->LocateFile("a"), 0x20), EROFS);
  EXPECT_EQ(dos_->SetAttributes(dos_->LocateFile("a"), 0x20), EROFS);
}

TEST_F(DosDoubleTest, InjectsDosCodesIntoTheSearch) {
  tree_.File("a");
  tree_.File("b");
  dos_->FailCall(DosOp::kFindFirst, 1, DosError::kPathNotFound);
  // An injected FindNext failure consumes no entry: the next call still returns "b".
  dos_->FailCall(DosOp::kFindNext, 1, DosError::kFileNotFound);
  FindState state;
  FindRecord record;
  EXPECT_EQ(dos_->FindFirst("*.*", 0x30, {}, state, record), DosError::kPathNotFound);
  ASSERT_EQ(dos_->FindFirst("*.*", 0x30, {}, state, record), DosError::kNone);
  EXPECT_EQ(record.Name, "a");
  EXPECT_EQ(dos_->FindNext(state, record), DosError::kFileNotFound);
  EXPECT_EQ(dos_->FindNext(state, record), DosError::kNone);
  EXPECT_EQ(record.Name, "b");
}

// A failure answers in the domain of its operation, or is refused.
TEST_F(DosDoubleTest, RefusesAFailureOfAnotherDomain) {
  // FindFirst answers in DosError, OpenForReading and GetAttributes in errno, and ReadWholeFile in
  // FileOutcome; a code from another of these domains throws.
  EXPECT_THROW(dos_->FailCall(DosOp::kFindFirst, 1, EACCES), std::invalid_argument);
  EXPECT_THROW(dos_->FailCall(DosOp::kOpenForReading, 1, DosError::kAccessDenied),
               std::invalid_argument);
  EXPECT_THROW(dos_->FailCall(DosOp::kGetAttributes, 1, FileOutcome{FileStatus::kDirectoryRemoved}),
               std::invalid_argument);
  EXPECT_NO_THROW(
      dos_->FailCall(DosOp::kReadWholeFile, 1, FileOutcome{FileStatus::kDirectoryRemoved}));
}

TEST_F(DosDoubleTest, AFailingReadEndsTheRunNamingTheFile) {
  tree_.File("DESCRIPT.ION", "abc");
  // The injected failure surfaces as RunEnding 162 with the file's host path. The next Get returns
  // 'b', so the failed read consumed no byte.
  dos_->FailCall(DosOp::kReadByte, 3, EIO);
  std::unique_ptr<ByteReader> reader;
  ASSERT_EQ(dos_->OpenForReading(dos_->LocateFile("d:\\DESCRIPT.ION"), reader), 0);
  EXPECT_EQ(reader->Peek(), 'a');
  EXPECT_EQ(reader->Get(), 'a');
  try {
    reader->Get();
    FAIL() << "the read went through";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Number(), 162);
    ASSERT_TRUE(ending.Location.has_value());
    EXPECT_EQ(ending.Location->Path, tree_.Path("DESCRIPT.ION"));
  }
  EXPECT_EQ(reader->Get(), 'b');
}

TEST_F(DosDoubleTest, SetsVersionAndCountry) {
  CountryInfo info;
  // Version 5 and date format 1 come straight from PosixDos with code 049.
  EXPECT_EQ(dos_->MajorVersion(), 5);
  ASSERT_TRUE(dos_->QueryCountry(info));
  EXPECT_EQ(info.DateFormat, 1);  // forwarded: the wrapped Dos answers Germany

  dos_->SetMajorVersion(2);
  EXPECT_EQ(dos_->MajorVersion(), 2);
  CountryInfo sweden;
  sweden.DateFormat = 2;
  sweden.TimeSeparator[0] = '.';
  dos_->SetCountry(sweden);
  ASSERT_TRUE(dos_->QueryCountry(info));
  EXPECT_EQ(info.DateFormat, 2);
  EXPECT_EQ(info.TimeSeparator[0], '.');
  dos_->FailCountryQuery();
  EXPECT_FALSE(dos_->QueryCountry(info));
}

TEST_F(DosDoubleTest, OtherFailuresReachTheCaller) {
  // Each of these fails once and then forwards. A failed open leaves the reader null, and the
  // second whole-file read finds a regular file.
  dos_->FailCall(DosOp::kSelectDrive, 1, 1);
  dos_->FailCall(DosOp::kChangeDirectory, 1, DosError::kPathNotFound);
  dos_->FailCall(DosOp::kOpenForReading, 1, EACCES);
  dos_->FailCall(DosOp::kGetAttributes, 1, EIO);
  dos_->FailCall(DosOp::kReadWholeFile, 1, EIO);
  tree_.File("f");
  EXPECT_FALSE(dos_->SelectDrive(4));
  EXPECT_TRUE(dos_->SelectDrive(4));
  EXPECT_EQ(dos_->ChangeDirectory("d:\\"), DosError::kPathNotFound);
  EXPECT_EQ(dos_->ChangeDirectory("d:\\"), DosError::kNone);
  std::unique_ptr<ByteReader> reader;
  EXPECT_EQ(dos_->OpenForReading(dos_->LocateFile("f"), reader), EACCES);
  EXPECT_EQ(reader, nullptr);
  uint8_t attr;
  EXPECT_EQ(dos_->GetAttributes(dos_->LocateFile("f"), attr), EIO);
  FileImage image;
  EXPECT_EQ(dos_->ReadWholeFile(dos_->LocateFile("f"), image).Errno, EIO);
  EXPECT_TRUE(dos_->ReadWholeFile(dos_->LocateFile("f"), image).Done());
  EXPECT_EQ(image.Kind, FileKind::kRegular);
}

}  // namespace
}  // namespace notix
