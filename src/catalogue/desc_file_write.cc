// The save: the changed rows as changes, and the one loop that reads the
// file, changes it and replaces it.

#include <cerrno>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "codepage/utf8.h"
#include "dos/host_errors.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;
// Another program may rewrite the file between our reading and our
// replacing it; the change is made again on what it wrote, a few times.
constexpr int kSaveAttempts = 5;

// The row's name as the host spells it, in the host's encoding.
std::string HostName(const ListEntry& row, Encoding hostEncoding) {
  if (!row.HostName.empty()) return row.HostName;
  return EncodeText(row.Name, hostEncoding).value_or(row.Name);
}

// `bytes` in `to`: the very bytes when `from` is the same encoding.
std::optional<std::string> Transcode(const std::string& bytes, Encoding from, Encoding to) {
  if (from == to) return bytes;
  return EncodeText(DecodeText(bytes, from).Text, to);
}

// A DOS-shaped name of printable ASCII, the name of almost every row: every
// encoding spells it with the same bytes, it needs no quotes, and it reads
// back as its own key.
bool PlainDosName(const ListEntry& row, std::string_view hostName) {
  if (row.Key.Rule != KeyRule::kDosName || hostName.empty() || hostName.front() == '.' ||
      hostName.size() != row.Key.Name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    const char c = hostName[i];
    if (c <= ' ' || c >= 0x7F || c == '"' || LowerAscii(c) != row.Key.Name[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> NewRecordName(const ListEntry& row, Encoding fileEncoding,
                                         Encoding hostEncoding) {
  if (row.Key.Rule == KeyRule::kNone) return std::nullopt;
  std::string hostName = HostName(row, hostEncoding);
  if (PlainDosName(row, hostName)) return hostName;
  // A new record names the file as the host spells it: its very bytes when
  // the file and the host agree on the encoding.
  const std::optional<std::string> nameBytes = Transcode(hostName, hostEncoding, fileEncoding);
  if (!nameBytes) return std::nullopt;
  std::string written = NameForNewRecord(*nameBytes, DecodeText(hostName, hostEncoding).Text);
  if (!NewRecordReadsBack(written, row.Key, fileEncoding)) return std::nullopt;
  return written;
}

std::vector<DescChange> ChangedDescriptions(const EntryTable& rows, Encoding fileEncoding,
                                            Encoding hostEncoding) {
  std::vector<DescChange> changes;
  for (int i = 1; i <= rows.Count(); ++i) {
    const ListEntry& row = rows[i];
    if (!row.Changed || DescriptionOf(row) == row.StartDesc) continue;
    std::optional<std::string> newName = NewRecordName(row, fileEncoding, hostEncoding);
    std::optional<std::string> desc = EncodeText(DescriptionOf(row), fileEncoding);
    // The list edits no row whose name or text the file cannot hold.
    if (!newName || !desc) continue;
    changes.push_back(DescChange{row.Key, std::move(*newName), std::move(*desc)});
  }
  return changes;
}

namespace {

[[noreturn]] void FailReading(const FileOutcome& outcome, const std::string& path) {
  if (outcome.Status == FileStatus::kDirectoryRemoved) {
    throw RunEnding(EndCode::kDirNotFound, FailureLocation{"reading before saving", path,
                                                           "the directory has been removed"});
  }
  FailHost(outcome.Errno, IoDirection::kReading, "reading before saving", path);
}

// Waits for another NOTIX process's save of the same directory to end. A
// directory that cannot be locked is saved unlocked: what keeps it from
// being locked shows when it is read or replaced.
std::unique_ptr<SaveLock> LockForSaving(Dos& dos, const HeldFile& descFile) {
  const std::string& path = descFile.ShownPath;
  std::unique_ptr<SaveLock> lock;
  if (dos.LockForSaving(descFile, lock) == EWOULDBLOCK) {
    throw RunEnding::HostFailure(
        DosErrorForErrno(EACCES, IoDirection::kWriting),
        FailureLocation{"saving", path,
                        "another NOTIX process has been saving in this directory for " +
                            std::to_string(kSaveLockWaitSeconds) + " seconds"});
  }
  return lock;
}

// The user made the file read-only: it is not written, by root either.
void FailIfReadOnly(Dos& dos, const HeldFile& descFile) {
  const std::string& path = descFile.ShownPath;
  uint8_t attr = 0;
  if (dos.GetAttributes(descFile, attr) == 0 && (attr & kAttrReadOnly) != 0) {
    throw RunEnding::HostFailure(DosErrorForErrno(EACCES, IoDirection::kWriting),
                                 FailureLocation{"saving", path, "the file is read-only"});
  }
}

// The change of the file as it is now; a file that the change would take
// past 1,024 records, written meanwhile by another program, is a failed
// save, which says so.
std::optional<std::string> ChangeOf(const DescFileChange& change, std::string_view current,
                                    const std::string& path) {
  try {
    return change(current);
  } catch (const RunEnding& ending) {
    if (ending.Code != EndCode::kTooMany) throw;
    throw RunEnding(EndCode::kTooMany,
                    FailureLocation{"saving", path, "it would hold more than 1024 records"});
  }
}

[[noreturn]] void FailNotRegular(const std::string& path) {
  throw RunEnding::HostFailure(DosErrorForErrno(EACCES, IoDirection::kWriting),
                               FailureLocation{"replacing", path, "not a regular file"});
}

const char* ActionOf(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::kCreating:
      return "creating a new file beside";
    case ReplaceStep::kOpeningInPlace:
      return "opening, to write it in place,";
    case ReplaceStep::kWriting:
      return "writing the new content of";
    case ReplaceStep::kFlushing:
      return "flushing the new content of";
    case ReplaceStep::kReplacing:
      return "putting the new file in place of";
    case ReplaceStep::kFlushingDirectory:
      return "flushing the directory, after the new file had replaced";
    case ReplaceStep::kNone:
      break;
  }
  return "replacing";
}

[[noreturn]] void FailReplacing(const ReplaceOutcome& outcome, const std::string& path) {
  if (outcome.Status == FileStatus::kDirectoryRemoved) {
    throw RunEnding(EndCode::kDirNotFound, FailureLocation{ActionOf(outcome.Step), path,
                                                           "the directory has been removed"});
  }
  if (outcome.Status == FileStatus::kChangedMeanwhile) {
    throw RunEnding::HostFailure(
        DosErrorForErrno(EAGAIN, IoDirection::kWriting),
        FailureLocation{"replacing", path, "another program keeps changing it"});
  }
  if (outcome.Status == FileStatus::kForeignLinks) {
    throw RunEnding::HostFailure(
        DosErrorForErrno(EPERM, IoDirection::kWriting),
        FailureLocation{"writing", path,
                        "it has other names and is not the directory owner's, so another user "
                        "may have linked it in; it is never written through"});
  }
  FailHost(outcome.Errno, IoDirection::kWriting, ActionOf(outcome.Step), path);
}

}  // namespace

void SaveDescFile(Dos& dos, const HeldFile& located, const DescFileChange& change) {
  // NOTIX processes take turns from the reading to the replacing, so that
  // none writes over what another has just saved.
  const std::unique_ptr<SaveLock> lock = LockForSaving(dos, located);
  HeldFile descFile = located;
  ReplaceOutcome outcome{{FileStatus::kChangedMeanwhile}};
  for (int attempt = 0; attempt < kSaveAttempts && outcome.Status == FileStatus::kChangedMeanwhile;
       ++attempt) {
    // Another program may have created the file meanwhile, in another
    // spelling: that file is the one changed, never shadowed by a new one.
    descFile = dos.LocateAgain(located);
    // Failures name the file as the host spells it.
    const std::string& descFilePath = descFile.ShownPath;
    FileImage image;
    if (const FileOutcome read = dos.ReadWholeFile(descFile, image); !read.Done()) {
      FailReading(read, descFilePath);
    }
    if (image.Kind == FileKind::kOther) FailNotRegular(descFilePath);
    const std::optional<std::string> changed = ChangeOf(change, image.Bytes, descFilePath);
    if (!changed) {
      // Nothing to change: the bytes stay as they are.
      if (image.Kind == FileKind::kRegular) dos.SetAttributes(descFile, kHiddenArchive);
      return;
    }
    if (image.Kind == FileKind::kRegular) FailIfReadOnly(dos, descFile);
    outcome = dos.ReplaceFile(descFile, *changed, image);
  }
  if (!outcome.Done()) FailReplacing(outcome, descFile.ShownPath);
  dos.SetAttributes(descFile, kHiddenArchive);  // a failure is of no concern
}

void WriteDescFile(Dos& dos, const HeldFile& descFile, const std::vector<DescChange>& changes,
                   Encoding encoding) {
  // Nothing changed: the file was hidden when it was read, and stays as it is.
  if (changes.empty()) return;
  SaveDescFile(dos, descFile, [&](std::string_view current) {
    return MergeDescriptions(current, changes, encoding);
  });
}

}  // namespace notix
