#include <map>

#include "catalogue/desc_file.h"
#include "catalogue/desc_line_ends.h"
#include "catalogue/text.h"
#include "dos/run_ending.h"
#include "driver/end_run.h"

namespace notix {
namespace {

constexpr uint8_t kHiddenArchive = kAttrHidden | kAttrArchive;
// Another program may rewrite the file between our reading and our
// replacing it; the merge is done again on what it wrote, a few times.
constexpr int kMergeAttempts = 5;

// A row's name in lower case, without the blanks that fill it to 12.
std::string RowKey(const ListEntry& row) {
  std::string key = LowerCaseMap(Cut(row.Line, kNameMax));
  while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ') key.pop_back();
  return key;
}

std::string RowDesc(const ListEntry& row) { return SubText(row.Line, kDescColumn, kDescMax); }

// One line of a description file as bytes: its text, then its line end.
struct LineSpan {
  std::size_t start = 0;
  std::size_t textEnd = 0;  // where the line end begins
  std::size_t end = 0;      // after the line end
};

// The lines of a description file, read by the same rules as the reader.
struct FileLines {
  std::vector<LineSpan> lines;
  std::size_t stop = 0;  // where reading stopped: the end, or a Ctrl-Z at a line start
  bool lfOnly = false;   // every line end is LF (there is at least one)
};

FileLines SplitLines(std::string_view bytes) {
  FileLines out;
  bool sawLf = false;
  bool sawOther = false;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != kCtrlZ) {
    LineSpan line;
    line.start = pos;
    while (pos < bytes.size() && !IsLineEnd(static_cast<unsigned char>(bytes[pos]))) ++pos;
    line.textEnd = pos;
    for (int taken = 0; taken < 2 && pos < bytes.size(); ++taken) {
      const char c = bytes[pos];
      if (!IsLineEnd(static_cast<unsigned char>(c))) break;
      (c == '\n' ? sawLf : sawOther) = true;
      ++pos;
    }
    line.end = pos;
    out.lines.push_back(line);
  }
  out.stop = pos;
  out.lfOnly = sawLf && !sawOther;
  return out;
}

// The bytes of a line's text as the reader takes them: up to its first
// NUL, at most what 255 characters can take.
std::string_view LineText(std::string_view bytes, const LineSpan& line) {
  std::string_view text = bytes.substr(line.start, line.textEnd - line.start);
  text = text.substr(0, text.find('\0'));
  return text.substr(0, kLineBytesMax);
}

// The name of a record (in code page 437), when a row could have it: at
// most 12 characters, not quoted, every character decoded.
std::optional<std::string> ListableName(std::string_view text, Encoding encoding) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0 || text.front() == '"') return std::nullopt;
  Cp437Text name = DecodeText(text.substr(0, blank), encoding);
  if (!name.lossless || name.text.size() > kNameMax) return std::nullopt;
  return std::move(name.text);
}

// Where a rewritten line's own end stops: CR LF, or its first line-end
// character. What follows belongs to the empty lines after it.
std::size_t RewrittenEnd(std::string_view bytes, const LineSpan& line) {
  if (line.textEnd == line.end) return line.end;
  if (bytes.substr(line.textEnd, 2) == "\r\n") return line.textEnd + 2;
  return line.textEnd + 1;
}

}  // namespace

std::vector<DescChange> ChangedDescriptions(const EntryTable& rows, Encoding fileEncoding,
                                            Encoding hostEncoding) {
  std::vector<DescChange> changes;
  for (int i = 1; i <= rows.Count(); ++i) {
    const ListEntry& row = rows[i];
    if (!row.Changed || RowDesc(row) == row.StartDesc) continue;
    std::string key = RowKey(row);
    // A new record names the file as the host spells it: its very bytes
    // when the file and the host agree on the encoding.
    std::string nameBytes =
        row.HostName.empty() ? EncodeText(key, fileEncoding)
        : fileEncoding == hostEncoding
            ? row.HostName
            : EncodeText(DecodeText(row.HostName, hostEncoding).text, fileEncoding);
    changes.push_back(
        DescChange{std::move(key), std::move(nameBytes), EncodeText(RowDesc(row), fileEncoding)});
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
  const std::string lineEnd = file.lfOnly ? "\n" : "\r\n";

  // The first record of each change's name, and how many records there are.
  std::map<std::string, std::size_t> pending;  // key -> change
  for (std::size_t i = 0; i < changes.size(); ++i) pending.emplace(changes[i].key, i);
  std::map<std::size_t, std::size_t> rewrites;  // line -> change
  int records = 0;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    std::string_view text = LineText(current, file.lines[i]);
    if (i == 0 && encoding == Encoding::kUtf8 && text.starts_with(kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
    if (text.empty()) continue;
    if (++records > MaxEntries) EndRun(kEndTooMany);
    const std::optional<std::string> name = ListableName(text, encoding);
    if (!name) continue;
    const auto found = pending.find(LowerCaseMap(*name));
    if (found == pending.end()) continue;
    rewrites.emplace(i, found->second);
    pending.erase(found);
  }
  if (records + static_cast<int>(pending.size()) > MaxEntries) EndRun(kEndTooMany);

  std::string out;
  out.reserve(current.size() + changes.size() * (kNameMax + kDescMax + 4));
  std::size_t copied = 0;
  for (const auto& [index, change] : rewrites) {
    const LineSpan& line = file.lines[index];
    out.append(current.substr(copied, line.start - copied));
    const std::string_view text = LineText(current, line);
    out.append(text.substr(0, text.find(' ')));
    out += ' ';
    out += changes[change].descBytes;
    out += lineEnd;
    copied = RewrittenEnd(current, line);
  }
  out.append(current.substr(copied, file.stop - copied));
  if (!pending.empty()) {
    // New records follow the last line, which may still need its end.
    if (!file.lines.empty() && file.lines.back().textEnd == file.lines.back().end) out += lineEnd;
    for (const DescChange& change : changes) {
      if (pending.count(change.key) == 0) continue;
      out += change.nameBytes + ' ' + change.descBytes + lineEnd;
    }
  }
  out.append(current.substr(file.stop));
  if (out == current) return std::nullopt;
  return out;
}

namespace {

[[noreturn]] void FailReading(int err, const std::string& path) {
  if (err == kDirectoryRemoved) {
    throw RunEnding(kEndDirNotFound, FailureLocation{"reading before saving", path,
                                                     "the directory has been removed"});
  }
  FailHost(err, IoDirection::kReading, "reading before saving", path);
}

[[noreturn]] void FailNotRegular(const std::string& path) {
  throw RunEnding(DosCodeForErrno(EACCES, IoDirection::kWriting),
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
  if (outcome.err == kDirectoryRemoved) {
    throw RunEnding(kEndDirNotFound, FailureLocation{ActionOf(outcome.step), path,
                                                     "the directory has been removed"});
  }
  if (outcome.err == kFileChangedMeanwhile) {
    throw RunEnding(DosCodeForErrno(EAGAIN, IoDirection::kWriting),
                    FailureLocation{"replacing", path, "another program keeps changing it"});
  }
  FailHost(outcome.err, IoDirection::kWriting, ActionOf(outcome.step), path);
}

}  // namespace

void WriteDescFile(Dos& dos, const std::string& descFilePath,
                   const std::vector<DescChange>& changes, Encoding encoding) {
  ReplaceOutcome outcome{kFileChangedMeanwhile, ReplaceStep::kNone};
  for (int attempt = 0; attempt < kMergeAttempts && outcome.err == kFileChangedMeanwhile;
       ++attempt) {
    FileImage image;
    if (const int err = dos.ReadWholeFile(descFilePath, image)) FailReading(err, descFilePath);
    if (image.kind == FileKind::kOther) FailNotRegular(descFilePath);
    const std::optional<std::string> merged = MergeDescriptions(image.bytes, changes, encoding);
    if (!merged) {
      // Nothing to change: the bytes stay as they are.
      if (image.kind == FileKind::kRegular) dos.SetAttributes(descFilePath, kHiddenArchive);
      return;
    }
    outcome = dos.ReplaceFile(descFilePath, *merged, image);
  }
  if (outcome.err != 0) FailReplacing(outcome, descFilePath);
  dos.SetAttributes(descFilePath, kHiddenArchive);  // a failure is of no concern
}

}  // namespace notix
