// The description file reader on arbitrary bytes: every line is read with
// bounded memory, the save finds each line's text where the reader found it,
// every record stays within its limits, holds its whole text when it says
// so and never another program's data, and a line decoded without loss
// encodes back to its very bytes; a merge keeps every other program's data
// at the end of its line; in code page 437, UTF-8 and a code page read
// through iconv (1252, which leaves some bytes undefined).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/desc_file.h"
#include "catalogue/text.h"
#include "ending/run_ending.h"

namespace {

const std::vector<notix::Encoding>& Encodings() {
  static const std::vector<notix::Encoding> encodings = {
      notix::Encoding::kCp437, notix::Encoding::kUtf8, *notix::Encoding::Named("1252")};
  return encodings;
}

bool IsValidUtf8(std::string_view text) {
  return notix::EncodeText(text, notix::Encoding::kUtf8).has_value();
}

// The bytes of the description of `line` before its first Ctrl-D: after
// the name as written (quoted names may hold blanks), or after a blank that
// starts the line; a line without a name is all description.
std::string OwnDescription(const std::string& line) {
  std::size_t start = 0;
  if (line.starts_with(' ')) {
    start = 1;
  } else if (line.find(' ') != std::string::npos) {
    start = notix::NameOf(line)->DescStart;
  }
  const std::string desc = line.substr(start);
  return desc.substr(0, desc.find('\x04'));
}

// Every line decoded in `encoding` makes a record within the limits, of
// valid UTF-8; a line decoded without loss encodes back to its bytes. A
// record that says it is whole holds its line's description up to the
// first Ctrl-D, and no record holds a Ctrl-D in its description.
void CheckRecords(const std::vector<std::string>& lines, notix::Encoding encoding) {
  notix::DescTable table;
  std::vector<std::string> ownTexts;
  try {
    for (const std::string& line : lines) {
      const notix::DecodedText text = notix::DecodeText(line, encoding);
      if (!IsValidUtf8(text.Text)) std::abort();
      if (text.Lossless && notix::EncodeText(text.Text, encoding) != line) std::abort();
      ownTexts.push_back(notix::DecodeText(OwnDescription(line), encoding).Text);
      notix::ReadRecordLine(line, encoding, table.Count() + 1, table);
    }
  } catch (const notix::RunEnding& ending) {
    if (ending.Code != notix::EndCode::kTooMany || table.Count() != notix::MaxEntries) std::abort();
  }
  for (int i = 1; i <= table.Count(); ++i) {
    const notix::DescRecord& record = table[i];
    if (notix::Columns(record.Name) > notix::kNameMax ||
        notix::CharacterCount(record.Desc) > notix::kLineBytesMax ||
        record.Desc.find('\x04') != std::string::npos ||
        (record.Whole && record.Desc != ownTexts[static_cast<std::size_t>(i - 1)]) ||
        record.Name.find(' ') != std::string::npos || !IsValidUtf8(record.Name) ||
        !IsValidUtf8(record.Desc)) {
      std::abort();
    }
  }
}

// The records a reader finds in `bytes`: the texts of the non-empty lines.
// A byte-order mark counts only at the start of a file, and a removal may
// bring one there: it is left out wherever it stands.
std::vector<std::string> Records(std::string_view bytes, notix::Encoding encoding) {
  const notix::FileLines file = notix::SplitLines(bytes, encoding);
  std::vector<std::string> records;
  for (const notix::LineSpan& line : file.Lines) {
    const std::string_view text = notix::LineText(bytes, line);
    if (!text.empty()) records.emplace_back(text);
  }
  return records;
}

std::vector<std::string> WithoutMarks(std::vector<std::string> records, notix::Encoding encoding) {
  for (std::string& record : records) {
    while (encoding == notix::Encoding::kUtf8 && record.starts_with(notix::kByteOrderMark)) {
      record.erase(0, notix::kByteOrderMark.size());
    }
  }
  std::erase(records, std::string());
  return records;
}

// The whole texts of the records a reader finds in `bytes`, however long,
// NULs and all.
std::vector<std::string> WholeRecords(std::string_view bytes, notix::Encoding encoding) {
  const notix::FileLines file = notix::SplitLines(bytes, encoding);
  std::vector<std::string> records;
  for (const notix::LineSpan& line : file.Lines) {
    if (line.TextSize == 0) continue;
    records.emplace_back(bytes.substr(line.TextStart, line.TextEnd - line.TextStart));
  }
  return records;
}

// What the merge writes for a record whose whole text is `record` and
// whose text as read is `text`: its name as written, the new text, and
// everything from the first Ctrl-D of its description on, however long.
std::string Rewritten(const std::string& record, std::string_view text, std::string_view newText) {
  const notix::WrittenName name = *notix::NameOf(text);
  const std::size_t ctrlD = record.find('\x04', name.DescStart);
  return std::string(name.Written) + " " + std::string(newText) +
         (ctrlD == std::string::npos ? "" : record.substr(ctrlD));
}

// A merge changes exactly the first record of its file (or adds one at the
// end), keeping every byte from a Ctrl-D in its description on; a removal
// takes exactly that file's records, every other record is read as before,
// byte for byte, and merging once more changes nothing; in each encoding,
// for a DOS-shaped name and for a long one.
void CheckMerge(std::string_view bytes, const notix::DescKey& key, const std::string& newName) {
  for (notix::Encoding encoding : Encodings()) {
    const std::vector<notix::DescChange> changes = {notix::DescChange{key, newName, "new"}};
    try {
      if (notix::MergeDescriptions(bytes, {}, encoding)) std::abort();
      std::vector<std::string> expected = WholeRecords(bytes, encoding);
      std::vector<std::string> remaining;
      bool rewritten = false;
      for (std::string& record : expected) {
        // The reader's text of the line decides whether it is the file's.
        const std::string text =
            record.substr(0, record.find('\0')).substr(0, notix::kLineBytesMax);
        if (!notix::RecordMatches(text, key, encoding)) {
          remaining.push_back(text);
          continue;
        }
        if (!rewritten) record = Rewritten(record, text, "new");
        rewritten = true;
      }
      if (!rewritten) expected.push_back(newName + " new");

      const std::optional<std::string> merged = notix::MergeDescriptions(bytes, changes, encoding);
      const std::string after = merged ? *merged : std::string(bytes);
      if (WholeRecords(after, encoding) != expected) std::abort();
      if (notix::FindDescription(after, key, encoding) != "new") std::abort();
      if (notix::MergeDescriptions(after, changes, encoding)) std::abort();

      const std::optional<std::string> removed = notix::RemoveDescriptions(bytes, {key}, encoding);
      if (WithoutMarks(Records(removed ? *removed : std::string(bytes), encoding), encoding) !=
          WithoutMarks(remaining, encoding)) {
        std::abort();
      }
    } catch (const notix::RunEnding& ending) {
      if (ending.Code != notix::EndCode::kTooMany) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  notix::MemoryReader file(bytes);
  notix::DescLineReader reader(file, notix::Encoding::kCp437);
  std::vector<std::string> lines;
  while (!reader.AtStop()) {
    const notix::DescLine line = reader.ReadLongLine();
    if (line.Text.size() > notix::kLineBytesMax || line.Text.find('\0') != std::string::npos ||
        line.Text != notix::LineText(bytes, line.Span)) {
      std::abort();
    }
    if (!line.Text.empty()) lines.push_back(line.Text);
  }
  for (notix::Encoding encoding : Encodings()) CheckRecords(lines, encoding);
  CheckMerge(bytes, notix::KeyForName("K.txt", false), "K.txt");
  CheckMerge(bytes, notix::KeyForName("Long Name.txt", false), "\"Long Name.txt\"");
  return 0;
}
