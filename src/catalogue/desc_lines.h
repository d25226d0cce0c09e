#pragma once
// The lines of a description file as bytes, for changing some of them and
// leaving every other byte as it was: where each line and its line end
// stand, and how a record names its file (bare, or in the double quotes
// other programs put around long names).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"

namespace notix {

// One line: its text, then its line end.
struct LineSpan {
  std::size_t start = 0;
  std::size_t textEnd = 0;  // where the line end begins
  std::size_t end = 0;      // after the line end
};

// The lines of a description file, by the same rules as the reader.
struct FileLines {
  std::vector<LineSpan> lines;
  std::size_t stop = 0;  // where reading stopped: the end, or a Ctrl-Z at a line start
  bool lfOnly = false;   // the line ends are LF, never CR (and there is one)

  // The line end that rewritten and new lines get.
  std::string_view NewLineEnd() const { return lfOnly ? "\n" : "\r\n"; }
};

FileLines SplitLines(std::string_view bytes);

// The bytes of a line's text as the reader takes them: up to its first
// NUL, at most what 255 characters can take; without the byte-order mark
// at the start of a UTF-8 file.
std::string_view LineText(std::string_view bytes, const FileLines& file, std::size_t line,
                          Encoding encoding);

// How a record's line names its file.
struct WrittenName {
  std::string_view written;  // as the line has it, quotes included
  std::string_view name;     // without the quotes
  bool quoted = false;
  std::size_t descStart = 0;  // where the description starts in the text
};
// Nothing when the line names no file (no blank after a bare name, or a
// blank first).
std::optional<WrittenName> NameOf(std::string_view text);

// Which records belong to a file. A name a row could have (at most 12
// characters, no blank) is matched as the list matches it: bare records
// whose name, decoded, is the same in lower case. Any other name is
// matched in its own bytes, ASCII letters in either case: quoted records,
// and bare ones that spell it whole.
struct DescKey {
  bool listable = true;
  std::string name;  // listable: code page 437 in lower case; else the bytes in the file's encoding
};

// The key for a file named `dosName` (code page 437) whose host spelling
// is `hostBytes` in `hostEncoding`, for a file in `fileEncoding`.
DescKey KeyForName(std::string_view dosName, std::string_view hostBytes, Encoding hostEncoding,
                   Encoding fileEncoding);

// The key for a name found by its own bytes (in the file's encoding), as
// any name a row could not have is.
DescKey KeyForBytes(std::string_view nameBytes);

// Whether the record in `text` belongs to `key`.
bool RecordMatches(std::string_view text, const DescKey& key, Encoding encoding);

// The name as a new record writes it: in quotes when a row could not have it.
std::string NameForNewRecord(std::string_view nameBytes, bool listable);

}  // namespace notix
