#pragma once
// DESCRIPT.ION: one record per non-empty line, "name blank description".
// Lines end at CR, LF or Ctrl-Z, a second terminator right after the first
// belonging to the same line end; reading stops at a Ctrl-Z or the end of
// the file at the start of a line.
//
// The file is shared with other programs, which write long and quoted
// names, long descriptions and bytes of their own: a save changes only the
// records of the rows the user changed, and every other byte stays.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/desc_lines.h"
#include "catalogue/records.h"
#include "codepage/encoding.h"
#include "dos/dos.h"

namespace notix {

inline constexpr std::size_t kLineBufferSize = 1024;
inline constexpr std::size_t kLineTextMax = 255;  // characters
// Bytes of a line kept for its text: 255 characters of up to four bytes.
inline constexpr std::size_t kLineBytesMax = 4 * kLineTextMax;

// How the description file's encoding is chosen.
struct EncodingChoice {
  std::optional<Encoding> forced;  // NOTIX_CODEPAGE
  bool utf8Locale = false;         // for a file of ASCII alone, or none
};

// The encoding of a file, decided once when it is read: the forced one;
// else UTF-8 for a file that starts with a byte-order mark or whose bytes
// above 0x7F all form valid UTF-8; else code page 437 for a file with
// other bytes above 0x7F; else (ASCII alone, empty, or no file) UTF-8 in a
// UTF-8 locale and code page 437 in any other.
Encoding DecideEncoding(const EncodingChoice& choice, bool startsWithMark, bool sawHighBytes,
                        bool validUtf8);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Fills `table` from the file at `descFilePath`; a missing or unopenable
// file gives an empty table. A file that was opened is set to the archive
// attribute alone and, once closed, hidden with the archive bit, unless
// `keepAttributes` (a run that only lists touches nothing); a file that
// could not be opened is left exactly as it is. Returns the file's
// encoding, which its lines were decoded from and a save writes in.
Encoding ReadDescFile(Dos& dos, const std::string& descFilePath, DescTable& table,
                      const EncodingChoice& choice = {}, bool keepAttributes = false);

// The next line of `file`, as bytes, up to its first NUL and at most
// kLineBytesMax of them; the file is left at the start of the line after
// it. Every byte read, the dropped ones and the line end included, is fed
// to `checker` when there is one.
std::string ReadLongLine(ByteReader& file, Utf8Checker* checker = nullptr);

// Creates the record at `pos` (the table's count + 1) from the text of a
// line of the file (code page 437 characters): the name before the first
// blank, the description after it. `lossless`: the line's characters all
// came through its decoding.
void ParseDescLine(std::string_view text, int pos, DescTable& table, bool lossless = true);

// A description to write for one file.
struct DescChange {
  DescKey key;            // the records that are the file's
  std::string nameBytes;  // the name for a new record, as written (quoted where needed)
  std::string descBytes;  // the new description, in the file's encoding
};

// The rows whose description differs from the one they had when the list
// began, in list order, for a file in `fileEncoding`; host names are in
// `hostEncoding`. Moving through the list, copying, or typing and then
// putting the old text back changes nothing.
std::vector<DescChange> ChangedDescriptions(const EntryTable& rows, Encoding fileEncoding,
                                            Encoding hostEncoding);

// Each change as a line of the file: the name, a blank, the description.
std::vector<std::string> ChangeLines(const std::vector<DescChange>& changes);

// The description file `current` with `changes` merged in: the first record
// of each change's file keeps its name as written and gets the new
// description; a change without one becomes a new record after the last
// one, in order. Every other byte stays as it was. Rewritten and new lines
// end in CR LF, or in LF when every line of the file ended in LF. Nothing
// when nothing changes. More than 1024 records end the run (code 199).
// Record names are read in `encoding`.
std::optional<std::string> MergeDescriptions(std::string_view current,
                                             const std::vector<DescChange>& changes,
                                             Encoding encoding = Encoding::kCp437);

// `current` without the records of `keys`' files (every line of each);
// nothing when there is none.
std::optional<std::string> RemoveDescriptions(std::string_view current,
                                              const std::vector<DescKey>& keys, Encoding encoding);

// The description of the first record of `key`'s file, as bytes: all of
// it, up to the line end (or a NUL); nothing when there is no record.
std::optional<std::string> FindDescription(std::string_view current, const DescKey& key,
                                           Encoding encoding);

// The encoding of a description file's bytes (see DecideEncoding).
Encoding EncodingOf(std::string_view bytes, const EncodingChoice& choice);

// Changes the description file as it is on the disk now (what another
// program wrote meanwhile is kept) with `change`, which gives the new bytes
// or nothing when there is nothing to change, and replaces it: the one
// save of the program. Any failure leaves the old file as it was and ends
// the run. The file's attributes end hidden with the archive bit.
using DescFileChange = std::function<std::optional<std::string>(std::string_view current)>;
void SaveDescFile(Dos& dos, const std::string& descFilePath, const DescFileChange& change);

// Saves the changed rows: MergeDescriptions through SaveDescFile.
void WriteDescFile(Dos& dos, const std::string& descFilePath,
                   const std::vector<DescChange>& changes, Encoding encoding);

}  // namespace notix
