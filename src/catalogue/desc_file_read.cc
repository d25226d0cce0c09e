#include <cerrno>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "dos/run_ending.h"

namespace notix {
namespace {

constexpr int kCtrlZ = 26;
constexpr int kEndOfFile = -1;

bool IsLineEnd(int c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

constexpr uint8_t kArchiveOnly = kAttrArchive;
constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;

}  // namespace

std::string ReadLongLine(ByteReader& file) {
  std::string buffer;
  for (int c = file.Get(); c != kEndOfFile && !IsLineEnd(c); c = file.Get()) {
    // Characters beyond the buffer are read and dropped.
    if (buffer.size() < kLineBufferSize) buffer.push_back(static_cast<char>(c));
  }
  // A second terminator right after the first belongs to the same line end.
  if (IsLineEnd(file.Peek())) file.Get();
  std::size_t nul = buffer.find('\0');
  return Cut(std::string_view(buffer).substr(0, nul), kLineTextMax);
}

void ParseDescLine(std::string_view text, ParseMode mode, int pos, DescTable& table) {
  std::size_t blank = text.find(' ');
  std::string name;
  if (blank != std::string_view::npos && blank > 0) {
    name = Cut(LowerCaseMap(text.substr(0, blank)), kNameMax);
  }
  std::string desc;
  if (mode == ParseMode::kListRow) {
    desc = SubText(text, kDescColumn, kDescMax);
  } else if (blank == std::string_view::npos) {
    desc = Cut(text, kDescMax);
  } else {
    desc = Cut(text.substr(blank + 1), kDescMax);
  }
  table.AddAt(pos, std::move(name), std::move(desc));
}

DescFileStatus ReadDescFile(Dos& dos, const std::string& descFilePath, DescTable& table,
                            bool keepAttributes) {
  DescFileStatus status;
  // Only a regular file itself is touched: a link, FIFO, device or
  // directory under the name counts as a file that cannot be opened.
  FileKind kind = dos.Inspect(descFilePath);
  if (kind == FileKind::kMissing) return status;
  if (kind == FileKind::kOther) {
    status.openError = ELOOP;
    return status;
  }
  if (!keepAttributes) dos.SetAttributes(descFilePath, kArchiveOnly);  // a failure is of no concern
  std::unique_ptr<ByteReader> file;
  if (int err = dos.OpenForReading(descFilePath, file)) {
    if (err != ENOENT) status.openError = err;
    return status;
  }
  while (file->Peek() != kCtrlZ && file->Peek() != kEndOfFile) {
    std::string line = ReadLongLine(*file);
    if (!line.empty()) ParseDescLine(line, ParseMode::kFileLine, table.Count() + 1, table);
  }
  file.reset();
  if (!keepAttributes) dos.SetAttributes(descFilePath, kHiddenArchive);
  return status;
}

}  // namespace notix
