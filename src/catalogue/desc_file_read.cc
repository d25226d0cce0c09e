#include "catalogue/desc_file.h"
#include "catalogue/desc_line_ends.h"
#include "catalogue/text.h"

namespace notix {
namespace {

constexpr int kEndOfFile = -1;

constexpr uint8_t kArchiveOnly = kAttrArchive;
constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;

// A name as written that a row could have: at most 12 characters and not
// in the double quotes that other programs put around long names.
bool IsListableName(std::string_view name) {
  return name.size() <= kNameMax && (name.empty() || name.front() != '"');
}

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

void ParseDescLine(std::string_view text, int pos, DescTable& table) {
  const std::size_t blank = text.find(' ');
  std::string name;
  std::string desc;
  bool listable = true;
  if (blank == std::string_view::npos) {
    desc = Cut(text, kDescMax);
  } else {
    const std::string_view written = text.substr(0, blank);
    name = Cut(LowerCaseMap(written), kNameMax);
    listable = IsListableName(written);
    desc = Cut(text.substr(blank + 1), kDescMax);
  }
  table.AddAt(pos, std::move(name), std::move(desc), listable);
}

namespace {

void ReadDescLines(ByteReader& file, DescTable& table) {
  while (file.Peek() != kCtrlZ && file.Peek() != kEndOfFile) {
    std::string line = ReadLongLine(file);
    if (!line.empty()) ParseDescLine(line, table.Count() + 1, table);
  }
}

}  // namespace

void ReadDescFile(Dos& dos, const std::string& descFilePath, DescTable& table,
                  bool keepAttributes) {
  // Only a regular file itself is touched: a link, FIFO, device or
  // directory under the name counts as a file that cannot be opened.
  if (dos.Inspect(descFilePath) != FileKind::kRegular) return;
  // The open comes first: a file that cannot be opened keeps its attributes.
  std::unique_ptr<ByteReader> file;
  if (dos.OpenForReading(descFilePath, file) != 0) return;
  if (keepAttributes) {
    ReadDescLines(*file, table);
    return;
  }
  dos.SetAttributes(descFilePath, kArchiveOnly);  // a failure is of no concern
  // Hidden again however the reading ends: a read failure or a signal that
  // ends the run must not leave the file showing in the next listing.
  struct HideAgain {
    Dos& dos;
    const std::string& path;
    std::unique_ptr<ByteReader>& file;
    ~HideAgain() {
      file.reset();
      dos.SetAttributes(path, kHiddenArchive);
    }
  } hideAgain{dos, descFilePath, file};
  ReadDescLines(*file, table);
}

}  // namespace notix
