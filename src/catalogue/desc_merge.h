#pragma once
// The records of one file in a description file's bytes: finding them,
// rewriting or adding one, and removing them, each change leaving every
// other byte as it was. Pure functions over the bytes; the save reads and
// replaces the file around them.
//
// A record names its file bare, or in the double quotes other programs put
// around long names; which records are a file's, name_rules.h says.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/desc_lines.h"
#include "catalogue/name_rules.h"
#include "codepage/encoding.h"

namespace notix {

// How a record's line names its file.
struct WrittenName {
  std::string_view Written;  // as the line has it, quotes included
  std::string_view Name;     // without the quotes
  bool Quoted = false;
  std::size_t DescStart = 0;  // where the description starts in the text
};
// Nothing when the line names no file (no blank after a bare name, or a
// blank first). `endsLine`: `text` runs to the end of its line, where a
// quoted name may end; false for a text cut before another program's data.
std::optional<WrittenName> NameOf(std::string_view text, bool endsLine = true);

// Whether the record in `text` belongs to `key`: the one rule of
// name_rules.h, which every look-up, by one record or by an index of them
// all, follows.
bool RecordMatches(std::string_view text, const DescKey& key, Encoding encoding);

// The name as a new record writes it, given its bytes in the file's
// encoding and its text: in quotes where NeedsQuotes says.
std::string NameForNewRecord(std::string_view nameBytes, std::string_view nameText);

// Whether `text` holds a byte that would end a record's line (CR, LF,
// Ctrl-Z) or cut its text (NUL): no name or description may hold one.
bool BreaksRecordLine(std::string_view text);

// Whether a new record that names its file `written` (as NameForNewRecord
// gives it) is read back as `key`'s file. A name holding a line end would
// start a record of its own, and a double quote in a quoted name would end
// the name early: such a name gets no record, and the list keeps its row
// as it is.
bool NewRecordReadsBack(std::string_view written, const DescKey& key, Encoding encoding);

// A description to write for one file.
struct DescChange {
  DescKey Key;            // the records that are the file's
  std::string NameBytes;  // the name for a new record, as written (quoted where needed)
  // The new description, in the file's encoding: its own text, which
  // replaces the record's own text. Another program's data that the record
  // had stays after it, unless this holds a Ctrl-D and such data of its own.
  std::string DescBytes;
};

// The description a record that had `oldDesc` gets for `newDesc`: the new
// text, then the other program's data of the old one (desc_lines.h). Every
// writer of a record's description goes through it, so that no writer drops
// what another program keeps there. A new description that brings data of
// its own (from a Ctrl-D) replaces the old data with it.
std::string KeepForeignData(std::string_view newDesc, std::string_view oldDesc);

// Each change as a line of the file: the name, a blank, the description.
std::vector<std::string> ChangeLines(const std::vector<DescChange>& changes);

// The description file `current` with `changes` merged in: the first record
// of each change's file keeps its name as written and gets the new
// description (KeepForeignData); a change without one becomes a new record after the last
// one, in order. Every other byte stays as it was. Rewritten and new lines
// end in CR LF, or in LF when every line of the file ended in LF. Nothing
// when nothing changes. More than 1024 records end the run (code 199).
// Record names are read in `encoding`.
std::optional<std::string> MergeDescriptions(std::string_view current,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding = Encoding::kCp437);
// The same for a file whose lines were split already.
std::optional<std::string> MergeDescriptions(std::string_view current, const FileLines& file,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding);

// `current` without the records of `keys`' files (every line of each);
// nothing when there is none. Any number of records is taken: removing
// them can bring a file of more than 1024 back within the limit.
std::optional<std::string> RemoveDescriptions(std::string_view current,
                                              const std::vector<DescKey>& keys, Encoding encoding);

// The description of the first record of `key`'s file, as bytes: all of
// its own text, up to another program's data, the line end or a NUL;
// nothing when there is no record.
std::optional<std::string> FindDescription(std::string_view current, const DescKey& key,
                                           Encoding encoding);

// The description of the record on `line`, whole: its own text and
// another program's data after it, up to the line end or a NUL.
std::string_view RecordDescription(std::string_view current, const LineSpan& line);

// The records of one description file by their keys, for many look-ups
// over one reading: each answers as FindDescription does. The records are
// indexed as the look-ups go, no further than the last one needed, so that
// one look-up costs what a search would. Any number of records is taken,
// as a removal must: the limit is the changes' to enforce. The bytes must
// outlive the index.
class DescIndex {
 public:
  DescIndex(std::string_view current, Encoding encoding);
  std::optional<std::string> Find(const DescKey& key);
  // The same with another program's data after the text: the description
  // as the record holds it, all of which goes with its file.
  std::optional<std::string> FindWhole(const DescKey& key);
  // How many records the file has.
  std::size_t Records() const { return records_.size(); }
  // The file's lines, as SplitLines gives them.
  const FileLines& Lines() const { return file_; }
  // The line (among Lines()) of the first record of `key`'s file, indexing
  // records until it is found.
  std::optional<std::size_t> FirstLineOf(const DescKey& key);

 private:
  std::string_view current_;
  Encoding encoding_;
  FileLines file_;
  std::vector<std::size_t> records_;                                  // their lines
  std::size_t indexed_ = 0;                                           // the records indexed so far
  std::unordered_map<DescKey, std::size_t, DescKeyHash> firstLines_;  // key -> its first record
};

}  // namespace notix
