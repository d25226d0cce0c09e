#include "catalogue/desc_file.h"
#include "catalogue/desc_line_ends.h"
#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "ending/run_ending.h"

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

int Take(ByteReader& file, Utf8Checker* checker) {
  const int c = file.Get();
  if (checker != nullptr && c != kEndOfFile) checker->Feed(static_cast<uint8_t>(c));
  return c;
}

}  // namespace

Encoding DecideEncoding(const EncodingChoice& choice, bool startsWithMark, bool sawHighBytes,
                        bool validUtf8) {
  if (choice.forced) return *choice.forced;
  if (startsWithMark || (sawHighBytes && validUtf8)) return Encoding::kUtf8;
  if (sawHighBytes) return Encoding::kCp437;
  return choice.utf8Locale ? Encoding::kUtf8 : Encoding::kCp437;
}

std::string ReadLongLine(ByteReader& file, Utf8Checker* checker) {
  std::string buffer;
  for (int c = Take(file, checker); c != kEndOfFile && !IsLineEnd(c); c = Take(file, checker)) {
    // Characters beyond the buffer are read and dropped.
    if (buffer.size() < kLineBufferSize * 4) buffer.push_back(static_cast<char>(c));
  }
  // A second terminator right after the first belongs to the same line end.
  if (IsLineEnd(file.Peek())) Take(file, checker);
  std::size_t nul = buffer.find('\0');
  return Cut(std::string_view(buffer).substr(0, nul), kLineBytesMax);
}

void ParseDescLine(std::string_view text, int pos, DescTable& table, bool lossless) {
  const std::size_t blank = text.find(' ');
  std::string name;
  std::string_view whole = text;
  bool listable = true;
  if (blank != std::string_view::npos) {
    const std::string_view written = text.substr(0, blank);
    name = Cut(LowerCaseMap(written), kNameMax);
    listable = IsListableName(written);
    whole = text.substr(blank + 1);
  }
  DescRecord& record = table.AddAt(pos, std::move(name), Cut(whole, kDescMax), listable);
  record.Lossless = lossless;
  record.Whole = whole.size() <= kDescMax;
}

namespace {

// The lines of the file as bytes, and what its bytes say of its encoding.
struct RawLines {
  std::vector<std::string> lines;
  bool startsWithMark = false;
  Utf8Checker checker;
};

// The encoding is known only once every byte has been seen: the lines are
// kept as bytes until then.
RawLines ReadRawLines(ByteReader& file) {
  RawLines raw;
  bool first = true;
  while (file.Peek() != kCtrlZ && file.Peek() != kEndOfFile) {
    std::string line = ReadLongLine(file, &raw.checker);
    if (first) raw.startsWithMark = line.starts_with(kByteOrderMark);
    first = false;
    if (line.empty()) continue;
    if (raw.lines.size() == static_cast<std::size_t>(MaxEntries)) EndRun(EndCode::kTooMany);
    raw.lines.push_back(std::move(line));
  }
  return raw;
}

}  // namespace

Encoding ReadDescFile(Dos& dos, const std::string& descFilePath, DescTable& table,
                      const EncodingChoice& choice, bool keepAttributes) {
  const Encoding noFile = DecideEncoding(choice, false, false, true);
  // Only a regular file itself is touched: a link, FIFO, device or
  // directory under the name counts as a file that cannot be opened.
  if (dos.Inspect(descFilePath) != FileKind::kRegular) return noFile;
  // The open comes first: a file that cannot be opened keeps its attributes.
  std::unique_ptr<ByteReader> file;
  if (dos.OpenForReading(descFilePath, file) != 0) return noFile;
  RawLines raw;
  if (keepAttributes) {
    raw = ReadRawLines(*file);
  } else {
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
    raw = ReadRawLines(*file);
  }

  const Encoding encoding =
      DecideEncoding(choice, raw.startsWithMark, raw.checker.SawHighBytes(), raw.checker.Valid());
  for (std::size_t i = 0; i < raw.lines.size(); ++i) {
    std::string_view bytes = raw.lines[i];
    if (i == 0 && raw.startsWithMark && encoding == Encoding::kUtf8) {
      bytes.remove_prefix(kByteOrderMark.size());
    }
    const Cp437Text text = DecodeText(bytes, encoding);
    const std::string cut = Cut(text.text, kLineTextMax);
    if (!cut.empty()) ParseDescLine(cut, table.Count() + 1, table, text.lossless);
  }
  return encoding;
}

}  // namespace notix
