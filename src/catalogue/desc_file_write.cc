#include <algorithm>
#include <map>

#include "catalogue/desc_file.h"
#include "catalogue/desc_line_ends.h"
#include "catalogue/text.h"
#include "dos/host_errors.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;
// Another program may rewrite the file between our reading and our
// replacing it; the change is made again on what it wrote, a few times.
constexpr int kSaveAttempts = 5;

// A row's name in lower case, without the blanks that fill it to 12.
std::string RowName(const ListEntry& row) {
  std::string name = Cut(row.Line, kNameMax);
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
  return name;
}

std::string RowDesc(const ListEntry& row) { return SubText(row.Line, kDescColumn, kDescMax); }

bool IsLineEndAt(std::string_view bytes, std::size_t pos) {
  return pos < bytes.size() && IsLineEnd(static_cast<unsigned char>(bytes[pos]));
}

// Where a rewritten line's old text and line end stop. A line end of one
// LF takes a second line-end character after it as its own: an LF written
// in place of the first finds that partner again, so what follows is read
// as before. A CR LF pairs with nothing, so it replaces the whole line end.
std::size_t RewrittenUpTo(const FileLines& file, const LineSpan& line) {
  if (!file.lfOnly || line.textEnd == line.end) return line.end;
  return line.textEnd + 1;
}

// The non-empty lines (records) of a file; more than 1024 end the run.
std::vector<std::size_t> RecordLines(std::string_view bytes, const FileLines& file,
                                     Encoding encoding) {
  std::vector<std::size_t> records;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    if (LineText(bytes, file, i, encoding).empty()) continue;
    if (records.size() == static_cast<std::size_t>(MaxEntries)) EndRun(EndCode::kTooMany);
    records.push_back(i);
  }
  return records;
}

}  // namespace

std::vector<DescChange> ChangedDescriptions(const EntryTable& rows, Encoding fileEncoding,
                                            Encoding hostEncoding) {
  std::vector<DescChange> changes;
  for (int i = 1; i <= rows.Count(); ++i) {
    const ListEntry& row = rows[i];
    if (!row.Changed || RowDesc(row) == row.StartDesc) continue;
    const std::string name = RowName(row);
    // A new record names the file as the host spells it: its very bytes
    // when the file and the host agree on the encoding.
    const std::string hostName = row.HostName.empty() ? name : row.HostName;
    std::string nameBytes = fileEncoding == hostEncoding
                                ? hostName
                                : EncodeText(DecodeText(hostName, hostEncoding).text, fileEncoding);
    DescKey key = KeyForName(name, hostName, hostEncoding, fileEncoding);
    changes.push_back(DescChange{std::move(key), NameForNewRecord(nameBytes, true),
                                 EncodeText(RowDesc(row), fileEncoding)});
  }
  return changes;
}

std::vector<std::string> ChangeLines(const std::vector<DescChange>& changes) {
  std::vector<std::string> lines;
  for (const DescChange& change : changes)
    lines.push_back(change.nameBytes + ' ' + change.descBytes);
  return lines;
}

std::optional<std::string> MergeDescriptions(std::string_view current,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding) {
  if (changes.empty()) return std::nullopt;
  const FileLines file = SplitLines(current);
  const std::vector<std::size_t> records = RecordLines(current, file, encoding);

  // The first record of each change's file.
  std::map<std::size_t, std::size_t> rewrites;  // line -> change
  std::vector<bool> found(changes.size(), false);
  for (std::size_t line : records) {
    const std::string_view text = LineText(current, file, line, encoding);
    for (std::size_t c = 0; c < changes.size(); ++c) {
      if (found[c] || !RecordMatches(text, changes[c].key, encoding)) continue;
      found[c] = true;
      rewrites.emplace(line, c);
      break;
    }
  }
  const auto added = static_cast<std::size_t>(std::count(found.begin(), found.end(), false));
  if (records.size() + added > static_cast<std::size_t>(MaxEntries)) EndRun(EndCode::kTooMany);

  const std::string_view lineEnd = file.NewLineEnd();
  std::string out;
  out.reserve(current.size() + changes.size() * (kNameMax + kDescMax + 4));
  std::size_t copied = 0;
  for (const auto& [index, change] : rewrites) {
    const LineSpan& line = file.lines[index];
    const std::string_view text = current.substr(line.start, line.textEnd - line.start);
    // The name stays as the file spells it (and a byte-order mark before it).
    const std::string_view written = LineText(current, file, index, encoding);
    const std::size_t nameEnd =
        static_cast<std::size_t>(written.data() - text.data()) + NameOf(written)->written.size();
    out.append(current.substr(copied, line.start - copied));
    out.append(text.substr(0, nameEnd));
    out += ' ';
    out += changes[change].descBytes;
    out += lineEnd;
    copied = RewrittenUpTo(file, line);
  }
  out.append(current.substr(copied, file.stop - copied));
  if (added > 0) {
    // New records follow the last line, which may still need its end.
    if (!file.lines.empty() && file.lines.back().textEnd == file.lines.back().end) out += lineEnd;
    for (std::size_t c = 0; c < changes.size(); ++c) {
      if (found[c]) continue;
      out += changes[c].nameBytes + ' ' + changes[c].descBytes;
      out += lineEnd;
    }
    // A Ctrl-Z that ended the reading must still start a line, not pair
    // with a lone LF as its second character.
    if (file.lfOnly && file.stop < current.size()) out += lineEnd;
  }
  out.append(current.substr(file.stop));
  if (out == current) return std::nullopt;
  return out;
}

std::optional<std::string> RemoveDescriptions(std::string_view current,
                                              const std::vector<DescKey>& keys, Encoding encoding) {
  const FileLines file = SplitLines(current);
  const std::vector<std::size_t> records = RecordLines(current, file, encoding);
  // Where the output stands when a line is left out: a line-end character
  // that follows must not join the line before, as a second character of a
  // one-character line end, or as the end of a byte-order mark left alone.
  enum class Ending { kLineStart, kOneCharacterEnd, kAfterMark };
  Ending ending = Ending::kLineStart;
  std::string out;
  std::size_t copied = 0;
  bool removed = false;
  for (std::size_t line = 0; line < file.lines.size(); ++line) {
    const LineSpan& span = file.lines[line];
    const std::string_view text = LineText(current, file, line, encoding);
    const bool isRecord = std::binary_search(records.begin(), records.end(), line);
    const bool matches = isRecord && std::any_of(keys.begin(), keys.end(), [&](const DescKey& key) {
                           return RecordMatches(text, key, encoding);
                         });
    if (!matches) {
      if (ending == Ending::kAfterMark && span.start == span.textEnd) {
        out += file.lfOnly ? "\n\n" : "\r\n";
      } else if (ending == Ending::kOneCharacterEnd && span.start == span.textEnd) {
        out += '\n';
      }
      ending = span.end - span.textEnd == 1 ? Ending::kOneCharacterEnd : Ending::kLineStart;
      continue;
    }
    removed = true;
    // A byte-order mark before the first record stays.
    const std::size_t from =
        span.start + static_cast<std::size_t>(text.data() - (current.data() + span.start));
    out.append(current.substr(copied, from - copied));
    copied = span.end;
    if (from > span.start) ending = Ending::kAfterMark;
  }
  if (!removed) return std::nullopt;
  // What follows the last line (a Ctrl-Z that ended the reading) must
  // still start a line.
  if (IsLineEndAt(current, copied) && copied == file.stop) {
    if (ending == Ending::kAfterMark) out += file.lfOnly ? "\n\n" : "\r\n";
    if (ending == Ending::kOneCharacterEnd) out += '\n';
  }
  out.append(current.substr(copied));
  return out;
}

std::optional<std::string> FindDescription(std::string_view current, const DescKey& key,
                                           Encoding encoding) {
  const FileLines file = SplitLines(current);
  for (std::size_t line : RecordLines(current, file, encoding)) {
    const std::string_view text = LineText(current, file, line, encoding);
    if (!RecordMatches(text, key, encoding)) continue;
    // The whole description, however long, up to a NUL.
    const LineSpan& span = file.lines[line];
    std::string_view whole = current.substr(span.start, span.textEnd - span.start);
    whole = whole.substr(static_cast<std::size_t>(text.data() - whole.data()));
    whole = whole.substr(0, whole.find('\0'));
    return std::string(whole.substr(std::min(NameOf(text)->descStart, whole.size())));
  }
  return std::nullopt;
}

Encoding EncodingOf(std::string_view bytes, const EncodingChoice& choice) {
  Utf8Checker checker;
  for (char c : bytes) checker.Feed(static_cast<uint8_t>(c));
  return DecideEncoding(choice, bytes.starts_with(kByteOrderMark), checker.SawHighBytes(),
                        checker.Valid());
}

namespace {

[[noreturn]] void FailReading(const FileOutcome& outcome, const std::string& path) {
  if (outcome.Status == FileStatus::kDirectoryRemoved) {
    throw RunEnding(EndCode::kDirNotFound, FailureLocation{"reading before saving", path,
                                                           "the directory has been removed"});
  }
  FailHost(outcome.Errno, IoDirection::kReading, "reading before saving", path);
}

[[noreturn]] void FailNotRegular(const std::string& path) {
  throw RunEnding::HostFailure(DosErrorForErrno(EACCES, IoDirection::kWriting),
                               FailureLocation{"replacing", path, "not a regular file"});
}

const char* ActionOf(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::kCreating:
      return "creating a new file beside";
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
  FailHost(outcome.Errno, IoDirection::kWriting, ActionOf(outcome.Step), path);
}

}  // namespace

void SaveDescFile(Dos& dos, const std::string& descFilePath, const DescFileChange& change) {
  ReplaceOutcome outcome{{FileStatus::kChangedMeanwhile}};
  for (int attempt = 0; attempt < kSaveAttempts && outcome.Status == FileStatus::kChangedMeanwhile;
       ++attempt) {
    FileImage image;
    if (const FileOutcome read = dos.ReadWholeFile(descFilePath, image); !read.Done()) {
      FailReading(read, descFilePath);
    }
    if (image.Kind == FileKind::kOther) FailNotRegular(descFilePath);
    const std::optional<std::string> changed = change(image.Bytes);
    if (!changed) {
      // Nothing to change: the bytes stay as they are.
      if (image.Kind == FileKind::kRegular) dos.SetAttributes(descFilePath, kHiddenArchive);
      return;
    }
    outcome = dos.ReplaceFile(descFilePath, *changed, image);
  }
  if (!outcome.Done()) FailReplacing(outcome, descFilePath);
  dos.SetAttributes(descFilePath, kHiddenArchive);  // a failure is of no concern
}

void WriteDescFile(Dos& dos, const std::string& descFilePath,
                   const std::vector<DescChange>& changes, Encoding encoding) {
  // Nothing changed: the file was hidden when it was read, and stays as it is.
  if (changes.empty()) return;
  SaveDescFile(dos, descFilePath, [&](std::string_view current) {
    return MergeDescriptions(current, changes, encoding);
  });
}

}  // namespace notix
