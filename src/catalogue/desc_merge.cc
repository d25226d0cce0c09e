#include "catalogue/desc_merge.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "catalogue/desc_lines.h"
#include "catalogue/records.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

bool IsLineEndAt(std::string_view bytes, std::size_t pos) {
  return pos < bytes.size() && IsLineEnd(static_cast<unsigned char>(bytes[pos]));
}

// Where a rewritten line's old text and line end stop. A line end of one
// LF takes a second line-end character after it as its own: an LF written
// in place of the first finds that partner again, so what follows is read
// as before. A CR LF pairs with nothing, so it replaces the whole line end.
std::size_t RewrittenUpTo(const FileLines& file, const LineSpan& line) {
  if (!file.LfOnly || line.TextEnd == line.End) return line.End;
  return line.TextEnd + 1;
}

// Whether more than 1024 records end the run: a removal, which can only
// bring a file back within the limit, takes any number.
enum class RecordLimit { kEndsTheRun, kNone };

// The non-empty lines (records) of a file.
std::vector<std::size_t> RecordLines(const FileLines& file,
                                     RecordLimit limit = RecordLimit::kEndsTheRun) {
  std::vector<std::size_t> records;
  for (std::size_t i = 0; i < file.Lines.size(); ++i) {
    if (file.Lines[i].TextSize == 0) continue;
    if (limit == RecordLimit::kEndsTheRun &&
        records.size() == static_cast<std::size_t>(MaxEntries)) {
      EndRun(EndCode::kTooMany);
    }
    records.push_back(i);
  }
  return records;
}

// The keys the record in `text` answers to, one per rule it may be found
// under; none for a line that names no file, or whose name is no text in
// `encoding`.
std::vector<DescKey> KeysOfRecord(std::string_view text, Encoding encoding) {
  std::vector<DescKey> keys;
  const std::optional<WrittenName> written = NameOf(text);
  if (!written) return keys;
  const DecodedText name = DecodeText(written->Name, encoding);
  if (!name.Lossless) return keys;
  for (KeyRule rule : kRecordRules) {
    if (std::optional<DescKey> key = RecordKey(name.Text, written->Quoted, rule)) {
      keys.push_back(std::move(*key));
    }
  }
  return keys;
}

// The line of the first record of each change's file, and the change it
// gets; changes that no record belongs to are left out. Of several changes
// of one file, each takes the next of its records. Each record is looked
// up by its keys, so that the cost grows with the records and the changes,
// never with their product.
std::map<std::size_t, std::size_t> FirstRecords(std::string_view current, const FileLines& file,
                                                const std::vector<std::size_t>& records,
                                                const std::vector<DescChange>& changes,
                                                Encoding encoding) {
  std::unordered_map<DescKey, std::deque<std::size_t>, DescKeyHash> waiting;  // key -> changes
  for (std::size_t c = 0; c < changes.size(); ++c) waiting[changes[c].Key].push_back(c);
  std::size_t unplaced = changes.size();
  std::map<std::size_t, std::size_t> rewrites;  // line -> change
  for (std::size_t line : records) {
    if (unplaced == 0) break;
    // The record goes to the first change still waiting among its keys'.
    std::deque<std::size_t>* taker = nullptr;
    for (const DescKey& key : KeysOfRecord(LineText(current, file.Lines[line]), encoding)) {
      const auto found = waiting.find(key);
      if (found == waiting.end() || found->second.empty()) continue;
      if (taker == nullptr || found->second.front() < taker->front()) taker = &found->second;
    }
    if (taker == nullptr) continue;
    rewrites.emplace(line, taker->front());
    taker->pop_front();
    --unplaced;
  }
  return rewrites;
}

std::string RecordLine(const DescChange& change) {
  return change.NameBytes + ' ' + change.DescBytes;
}

}  // namespace

std::optional<WrittenName> NameOf(std::string_view text, bool endsLine) {
  if (text.starts_with('"')) {
    const std::size_t close = text.find('"', 1);
    const bool atEnd = close + 1 == text.size();
    if (close != std::string_view::npos && (atEnd ? endsLine : text[close + 1] == ' ')) {
      return WrittenName{.Written = text.substr(0, close + 1),
                         .Name = text.substr(1, close - 1),
                         .Quoted = true,
                         .DescStart = std::min(close + 2, text.size())};
    }
  }
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  return WrittenName{.Written = text.substr(0, blank),
                     .Name = text.substr(0, blank),
                     .Quoted = false,
                     .DescStart = blank + 1};
}

bool RecordMatches(std::string_view text, const DescKey& key, Encoding encoding) {
  const std::vector<DescKey> keys = KeysOfRecord(text, encoding);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string NameForNewRecord(std::string_view nameBytes, std::string_view nameText) {
  if (!NeedsQuotes(nameText)) return std::string(nameBytes);
  // Appended piece by piece: gcc 12 at -O3 warns falsely of overlap on
  // "\"" + std::string(...).
  std::string quoted;
  quoted.reserve(nameBytes.size() + 2);
  quoted += '"';
  quoted += nameBytes;
  quoted += '"';
  return quoted;
}

bool BreaksRecordLine(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == '\0' || IsLineEnd(static_cast<unsigned char>(c)); });
}

bool NewRecordReadsBack(std::string_view written, const DescKey& key, Encoding encoding) {
  return !BreaksRecordLine(written) && RecordMatches(std::string(written) + " ", key, encoding);
}

std::string KeepForeignData(std::string_view newDesc, std::string_view oldDesc) {
  std::string desc(newDesc);
  if (ForeignData(newDesc).empty()) desc += ForeignData(oldDesc);
  return desc;
}

std::vector<std::string> ChangeLines(const std::vector<DescChange>& changes) {
  std::vector<std::string> lines;
  for (const DescChange& change : changes) lines.push_back(RecordLine(change));
  return lines;
}

std::optional<std::string> MergeDescriptions(std::string_view current,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding) {
  if (changes.empty()) return std::nullopt;
  return MergeDescriptions(current, SplitLines(current, encoding), changes, encoding);
}

std::optional<std::string> MergeDescriptions(std::string_view current, const FileLines& file,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding) {
  if (changes.empty()) return std::nullopt;
  const std::vector<std::size_t> records = RecordLines(file);
  const std::map<std::size_t, std::size_t> rewrites =
      FirstRecords(current, file, records, changes, encoding);
  if (records.size() + changes.size() - rewrites.size() > static_cast<std::size_t>(MaxEntries)) {
    EndRun(EndCode::kTooMany);
  }

  const std::string_view lineEnd = file.NewLineEnd();
  std::string out;
  out.reserve(current.size() + changes.size() * (kNameMax + kDescMax + 4));
  std::size_t copied = 0;
  for (const auto& [index, change] : rewrites) {
    const LineSpan& line = file.Lines[index];
    // The name stays as the file spells it (and a byte-order mark before it).
    const WrittenName name = *NameOf(LineText(current, line));
    const std::size_t nameEnd = line.TextStart + name.Written.size();
    out.append(current.substr(copied, nameEnd - copied));
    out += ' ';
    // The old description whole, however long, for the data at its end.
    const std::string_view oldDesc =
        current.substr(line.TextStart, line.TextEnd - line.TextStart).substr(name.DescStart);
    out += KeepForeignData(changes[change].DescBytes, oldDesc);
    out += lineEnd;
    copied = RewrittenUpTo(file, line);
  }
  out.append(current.substr(copied, file.Stop - copied));
  if (rewrites.size() < changes.size()) {
    // New records follow the last line, which may still need its end.
    if (!file.Lines.empty() && file.Lines.back().TextEnd == file.Lines.back().End) out += lineEnd;
    std::vector<bool> rewritten(changes.size(), false);
    for (const auto& [index, change] : rewrites) rewritten[change] = true;
    for (std::size_t c = 0; c < changes.size(); ++c) {
      if (rewritten[c]) continue;
      out += RecordLine(changes[c]);
      out += lineEnd;
    }
    // A Ctrl-Z that ended the reading must still start a line, not pair
    // with a lone LF as its second character.
    if (file.LfOnly && file.Stop < current.size()) out += lineEnd;
  }
  out.append(current.substr(file.Stop));
  if (out == current) return std::nullopt;
  return out;
}

std::optional<std::string> RemoveDescriptions(std::string_view current,
                                              const std::vector<DescKey>& keys, Encoding encoding) {
  const FileLines file = SplitLines(current, encoding);
  const std::vector<std::size_t> records = RecordLines(file, RecordLimit::kNone);
  const std::unordered_set<DescKey, DescKeyHash> wanted(keys.begin(), keys.end());
  // Where the output stands when a line is left out: a line-end character
  // that follows must not join the line before, as a second character of a
  // one-character line end, or as the end of a byte-order mark left alone.
  enum class Ending { kLineStart, kOneCharacterEnd, kAfterMark };
  Ending ending = Ending::kLineStart;
  std::string out;
  std::size_t copied = 0;
  bool anyRemoved = false;
  for (std::size_t index = 0; index < file.Lines.size(); ++index) {
    const LineSpan& line = file.Lines[index];
    const std::string_view text = LineText(current, line);
    const bool isRecord = std::binary_search(records.begin(), records.end(), index);
    const bool matches =
        isRecord && std::ranges::any_of(KeysOfRecord(text, encoding),
                                        [&](const DescKey& key) { return wanted.contains(key); });
    if (!matches) {
      if (ending == Ending::kAfterMark && line.Start == line.TextEnd) {
        out += file.LfOnly ? "\n\n" : "\r\n";
      } else if (ending == Ending::kOneCharacterEnd && line.Start == line.TextEnd) {
        out += '\n';
      }
      ending = line.End - line.TextEnd == 1 ? Ending::kOneCharacterEnd : Ending::kLineStart;
      continue;
    }
    anyRemoved = true;
    // A byte-order mark before the first record stays.
    out.append(current.substr(copied, line.TextStart - copied));
    copied = line.End;
    if (line.TextStart > line.Start) ending = Ending::kAfterMark;
  }
  if (!anyRemoved) return std::nullopt;
  // What follows the last line (a Ctrl-Z that ended the reading) must
  // still start a line.
  if (IsLineEndAt(current, copied) && copied == file.Stop) {
    if (ending == Ending::kAfterMark) out += file.LfOnly ? "\n\n" : "\r\n";
    if (ending == Ending::kOneCharacterEnd) out += '\n';
  }
  out.append(current.substr(copied));
  return out;
}

std::string_view RecordDescription(std::string_view current, const LineSpan& line) {
  // The whole description, however long, up to a NUL.
  std::string_view whole = current.substr(line.TextStart, line.TextEnd - line.TextStart);
  whole = whole.substr(0, whole.find('\0'));
  const std::size_t descStart = NameOf(LineText(current, line))->DescStart;
  return whole.substr(std::min(descStart, whole.size()));
}

std::optional<std::string> FindDescription(std::string_view current, const DescKey& key,
                                           Encoding encoding) {
  return DescIndex(current, encoding).Find(key);
}

DescIndex::DescIndex(std::string_view current, Encoding encoding)
    : current_(current),
      encoding_(encoding),
      file_(SplitLines(current, encoding)),
      records_(RecordLines(file_, RecordLimit::kNone)) {}

std::optional<std::size_t> DescIndex::FirstLineOf(const DescKey& key) {
  for (;;) {
    if (const auto found = firstLines_.find(key); found != firstLines_.end()) return found->second;
    if (indexed_ == records_.size()) return std::nullopt;
    const std::size_t index = records_[indexed_++];
    for (DescKey& recordKey : KeysOfRecord(LineText(current_, file_.Lines[index]), encoding_)) {
      firstLines_.try_emplace(std::move(recordKey), index);  // the first record stays
    }
  }
}

std::optional<std::string> DescIndex::Find(const DescKey& key) {
  const std::optional<std::size_t> first = FirstLineOf(key);
  if (!first) return std::nullopt;
  return std::string(OwnText(RecordDescription(current_, file_.Lines[*first])));
}

std::optional<std::string> DescIndex::FindWhole(const DescKey& key) {
  const std::optional<std::size_t> first = FirstLineOf(key);
  if (!first) return std::nullopt;
  return std::string(RecordDescription(current_, file_.Lines[*first]));
}

}  // namespace notix
