#include <cerrno>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "dos/run_ending.h"

namespace notix {
namespace {

constexpr uint8_t kArchiveOnly = kAttrArchive;
constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;

// A row's name in lower case, without the blanks that fill it to 12.
std::string RowKey(const ListEntry& row) {
  std::string key = LowerCaseMap(Cut(row.Line, 12));
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ') key.pop_back();
  return key;
}

DescRecord* FirstRecordNamed(DescTable& descs, const std::string& name) {
  for (int pos = 1; pos <= descs.Count(); ++pos) {
    if (descs[pos].Name == name) return &descs[pos];
  }
  return nullptr;
}

// Changed rows give their description to the first record of their name;
// rows without one get a new record, in list order.
void MergeChangedRows(const EntryTable& rows, DescTable& descs) {
  for (int i = 1; i <= rows.Count(); ++i) {
    const ListEntry& row = rows[i];
    if (!row.Changed) continue;
    if (DescRecord* record = FirstRecordNamed(descs, RowKey(row))) {
      record->Desc = SubText(row.Line, kDescColumn, kDescMax);
    } else {
      ParseDescLine(row.Line, ParseMode::kListRow, descs.Count() + 1, descs);
    }
  }
}

std::string RecordLine(const DescRecord& record) {
  return record.Name + ' ' + record.Desc + "\r\n";
}

// A description file that exists but could not be read must not be
// replaced by one that holds only what the user could see. Returns what
// stands under the name.
FileKind RefuseToReplaceUnreadFile(Dos& dos, const std::string& path,
                                   const DescFileStatus& status) {
  FileKind kind = dos.Inspect(path);
  if (kind == FileKind::kOther) {
    FailHost(status.openError ? status.openError : ELOOP, IoDirection::kWriting,
             "replacing (not a regular file)", path);
  }
  if (kind == FileKind::kRegular && status.openError != 0) {
    FailHost(status.openError, IoDirection::kWriting, "replacing (it could not be read)", path);
  }
  return kind;
}

class TempFileGuard {
 public:
  TempFileGuard(Dos& dos, TempFile& temp) : dos_(dos), temp_(temp) {}
  ~TempFileGuard() {
    if (armed_) dos_.Discard(temp_);
  }
  void Release() { armed_ = false; }

 private:
  Dos& dos_;
  TempFile& temp_;
  bool armed_ = true;
};

void CheckStep(int err, const char* action, const std::string& path) {
  if (err != 0) FailHost(err, IoDirection::kWriting, action, path);
}

}  // namespace

void WriteDescFile(Dos& dos, const std::string& descFilePath, const EntryTable& rows,
                   DescTable& descs, const DescFileStatus& status) {
  MergeChangedRows(rows, descs);
  if (RefuseToReplaceUnreadFile(dos, descFilePath, status) == FileKind::kRegular) {
    dos.SetAttributes(descFilePath, kArchiveOnly);  // a failure is of no concern
  }
  TempFile temp;
  CheckStep(dos.CreateTempBeside(descFilePath, temp), "creating a new file beside", descFilePath);
  {
    TempFileGuard guard(dos, temp);
    for (int pos = 1; pos <= descs.Count(); ++pos) {
      CheckStep(dos.Write(temp, RecordLine(descs[pos])), "writing", temp.dosPath);
    }
    CheckStep(dos.Flush(temp), "flushing", temp.dosPath);
    CheckStep(dos.Close(temp), "closing", temp.dosPath);
    CheckStep(dos.RenameOver(temp, descFilePath), "renaming the new file over", descFilePath);
    guard.Release();
  }
  dos.SetAttributes(descFilePath, kHiddenArchive);  // a failure is of no concern
}

}  // namespace notix
