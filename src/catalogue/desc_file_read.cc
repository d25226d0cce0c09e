#include <cerrno>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "dos/host_errors.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr uint8_t kArchiveOnly = kAttrArchive;
constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;

// A name as written that a DOS program could have written: at most 12
// columns and not in the double quotes that other programs put around long
// names.
bool IsListableName(std::string_view name) {
  return Columns(name) <= kNameMax && (name.empty() || name.front() != '"');
}

// The texts of the records of a file as bytes, and what its bytes say of
// its encoding.
struct RawLines {
  std::vector<std::string> Texts;
  bool StartsWithMark = false;
  Utf8Checker Checker;
};

// The encoding is known only once every byte has been seen: the texts are
// kept as bytes until then. Only whether a byte-order mark is text must be
// known at the first line, and it is: a file that starts with one is UTF-8
// unless another encoding is forced.
RawLines ReadRawLines(ByteReader& file, const EncodingChoice& choice) {
  RawLines raw;
  const Encoding ifMarked = DecideEncoding(choice, EncodingEvidence{.StartsWithMark = true});
  DescLineReader reader(file, ifMarked, &raw.Checker);
  while (!reader.AtStop()) {
    DescLine line = reader.ReadLongLine();
    if (line.Text.empty()) continue;
    if (raw.Texts.size() == static_cast<std::size_t>(MaxEntries)) EndRun(EndCode::kTooMany);
    raw.Texts.push_back(std::move(line.Text));
  }
  raw.StartsWithMark = reader.StartsWithMark();
  return raw;
}

// Reads the open file with its attributes set to the archive bit alone, and
// hides it again however the reading ends: a read failure or a signal that
// ends the run must not leave the file showing in the next listing. A file
// hidden with the archive bit already is left alone: each change of its
// attributes would change its ctime.
RawLines ReadRawLinesUnhidden(Dos& dos, const HeldFile& descFile, std::unique_ptr<ByteReader>& file,
                              const EncodingChoice& choice) {
  constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;
  if (uint8_t attr = 0;
      dos.GetAttributes(descFile, attr) == 0 && (attr & kStoredBits) == kHiddenArchive) {
    return ReadRawLines(*file, choice);
  }
  dos.SetAttributes(descFile, kArchiveOnly);  // a failure is of no concern
  struct HideAgain {
    Dos& Host;
    const HeldFile& Desc;
    std::unique_ptr<ByteReader>& File;
    ~HideAgain() {
      File.reset();
      Host.SetAttributes(Desc, kHiddenArchive);
    }
  } hideAgain{dos, descFile, file};
  return ReadRawLines(*file, choice);
}

// The name of the line `text` as written: none where the line has no blank
// (it is all description) or starts with one.
std::optional<WrittenName> WrittenNameOf(std::string_view text, bool endsLine = true) {
  if (text.find(' ') == std::string_view::npos) return std::nullopt;
  return NameOf(text, endsLine);
}

// Where the description of the line `text` starts: after its name as
// written, whose double quotes (as other programs write long names) may
// hold blanks of their own, or after the blank that starts the line.
std::size_t DescStartOf(std::string_view text, const std::optional<WrittenName>& written) {
  if (written) return written->DescStart;
  return text.starts_with(' ') ? 1 : 0;
}

}  // namespace

Encoding DecideEncoding(const EncodingChoice& choice, const EncodingEvidence& evidence) {
  if (choice.Forced) return *choice.Forced;
  if (evidence.StartsWithMark || (evidence.SawHighBytes && evidence.ValidUtf8)) {
    return Encoding::kUtf8;
  }
  if (evidence.SawHighBytes) return Encoding::kCp437;
  return choice.Utf8Locale ? Encoding::kUtf8 : Encoding::kCp437;
}

Encoding EncodingOf(std::string_view bytes, const EncodingChoice& choice) {
  MemoryReader memory(bytes);
  Utf8Checker checker;
  DescLineReader reader(memory, Encoding::kCp437, &checker);
  while (!reader.AtStop()) reader.ReadLongLine();
  return DecideEncoding(choice, EncodingEvidence{.StartsWithMark = reader.StartsWithMark(),
                                                 .SawHighBytes = checker.SawHighBytes(),
                                                 .ValidUtf8 = checker.Valid()});
}

void ParseDescLine(std::string_view text, int pos, DescTable& table, bool lossless, bool endsLine) {
  // Name holds the name as DOS programs read it, up to the first blank.
  const std::size_t blank = text.find(' ');
  const std::optional<WrittenName> written = WrittenNameOf(text, endsLine);
  std::string name =
      blank == std::string_view::npos ? "" : Cut(LowerCaseMap(text.substr(0, blank)), kNameMax);
  DescRecord& record =
      table.AddAt(pos, std::move(name), std::string(text.substr(DescStartOf(text, written))),
                  !written || IsListableName(written->Written));
  if (written) {
    record.WrittenName = std::string(written->Name);
    record.Quoted = written->Quoted;
  }
  record.Lossless = lossless;
  record.Whole = CharacterCount(text) <= kLineTextMax;
}

void ReadRecordLine(std::string_view bytes, Encoding encoding, int pos, DescTable& table) {
  // Another program's data starts in the description: a Ctrl-D in a quoted
  // name, even after a blank there, is the name's, as the save takes it.
  const std::size_t descStart = DescStartOf(bytes, WrittenNameOf(bytes));
  const std::string_view own = bytes.substr(0, descStart + OwnText(bytes.substr(descStart)).size());
  const DecodedText text = DecodeText(own, encoding);
  ParseDescLine(text.Text, pos, table, text.Lossless, own.size() == bytes.size());
}

Encoding ReadDescFile(Dos& dos, const HeldFile& descFile, DescTable& table,
                      const EncodingChoice& choice, AttributeUse attributes) {
  const Encoding noFile = DecideEncoding(choice, EncodingEvidence{});
  // Only a regular file itself is touched: a link, FIFO, device or
  // directory under the name counts as a file that cannot be opened.
  if (dos.Inspect(descFile) != FileKind::kRegular) return noFile;
  // The open comes first: a file that cannot be opened keeps its attributes.
  std::unique_ptr<ByteReader> file;
  if (const int err = dos.OpenForReading(descFile, file)) {
    // No description file is that large: it is refused, not shown empty.
    if (err == EFBIG) FailHost(err, IoDirection::kReading, "reading", descFile.ShownPath);
    return noFile;
  }
  const RawLines raw = attributes == AttributeUse::kKeep
                           ? ReadRawLines(*file, choice)
                           : ReadRawLinesUnhidden(dos, descFile, file, choice);

  const Encoding encoding =
      DecideEncoding(choice, EncodingEvidence{.StartsWithMark = raw.StartsWithMark,
                                              .SawHighBytes = raw.Checker.SawHighBytes(),
                                              .ValidUtf8 = raw.Checker.Valid()});
  for (const std::string& bytes : raw.Texts)
    ReadRecordLine(bytes, encoding, table.Count() + 1, table);
  return encoding;
}

}  // namespace notix
