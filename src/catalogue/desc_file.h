#pragma once
// DESCRIPT.ION: one record per non-empty line (lines as desc_lines.h
// splits them), "name blank description".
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
#include "catalogue/desc_merge.h"
#include "catalogue/records.h"
#include "codepage/encoding.h"
#include "dos/dos.h"

namespace notix {

// How the description file's encoding is chosen.
struct EncodingChoice {
  std::optional<Encoding> Forced;  // NOTIX_CODEPAGE
  bool Utf8Locale = false;         // for a file of ASCII alone, or none
};

// The encoding of host names in the locale of `choice`: UTF-8 in a UTF-8
// locale, bytes taken as code page 437 in any other.
inline Encoding HostNameEncoding(const EncodingChoice& choice) {
  return choice.Utf8Locale ? Encoding::kUtf8 : Encoding::kCp437;
}

// What a file's bytes, up to where its reading stops, say of their encoding.
struct EncodingEvidence {
  bool StartsWithMark = false;
  bool SawHighBytes = false;  // some byte above 0x7F
  bool ValidUtf8 = true;      // every byte belongs to a valid UTF-8 character
};

// The encoding of a file, decided once when it is read: the forced one;
// else UTF-8 for a file that starts with a byte-order mark or whose bytes
// above 0x7F all form valid UTF-8; else code page 437 for a file with
// other bytes above 0x7F; else (ASCII alone, empty, or no file) UTF-8 in a
// UTF-8 locale and code page 437 in any other.
Encoding DecideEncoding(const EncodingChoice& choice, const EncodingEvidence& evidence);

// The encoding of a description file's bytes, as its reader decides it.
Encoding EncodingOf(std::string_view bytes, const EncodingChoice& choice);

// What a reading does to the attributes of the file it opened.
enum class AttributeUse {
  kHideAgain,  // archive alone while it is read, then hidden with the archive bit
  kKeep,       // nothing: a run that only lists touches nothing
};

// Fills `table` from the file `descFile`; a missing or unopenable
// file gives an empty table, and its attributes are left exactly as they
// are. Returns the file's encoding, which its lines were decoded from and a
// save writes in.
Encoding ReadDescFile(Dos& dos, const HeldFile& descFile, DescTable& table,
                      const EncodingChoice& choice = {},
                      AttributeUse attributes = AttributeUse::kHideAgain);

// Creates the record at `pos` (the table's count + 1) from the text of a
// line of the file (decoded into UTF-8, without another program's data):
// the name before the first blank, the description after it. `lossless`:
// every byte of the line was a character in the file's encoding. A text
// of more than kLineTextMax characters makes a record that is not Whole.
// `endsLine`: false where another program's data followed the text.
void ParseDescLine(std::string_view text, int pos, DescTable& table, bool lossless = true,
                   bool endsLine = true);

// Creates the record at `pos` from the bytes of a line's text in
// `encoding`: its name and its description's own text, decoded; another
// program's data is left to the file.
void ReadRecordLine(std::string_view bytes, Encoding encoding, int pos, DescTable& table);

// The rows whose description differs from the one they had when the list
// began, in list order, for a file in `fileEncoding`; host names are in
// `hostEncoding`. Moving through the list, copying, or typing and then
// putting the old text back changes nothing.
std::vector<DescChange> ChangedDescriptions(const EntryTable& rows, Encoding fileEncoding,
                                            Encoding hostEncoding);

// The name a new record of `row` gives its file, as written in a file in
// `fileEncoding`: the host's spelling (in `hostEncoding`), in quotes where
// NeedsQuotes says. Nothing when the file's encoding cannot hold that
// spelling, or a record could not name the file (NewRecordReadsBack).
std::optional<std::string> NewRecordName(const ListEntry& row, Encoding fileEncoding,
                                         Encoding hostEncoding);

// Changes the description file as it is on the disk now (what another
// program wrote meanwhile is kept, under whichever spelling it created the
// file: Dos::LocateAgain) with `change`, which gives the new bytes or
// nothing when there is nothing to change, and replaces it: the one save of
// the program. Any failure leaves the old file as it was and ends
// the run. The file's attributes end hidden with the archive bit.
using DescFileChange = std::function<std::optional<std::string>(std::string_view current)>;
void SaveDescFile(Dos& dos, const HeldFile& descFile, const DescFileChange& change);

// Saves the changed rows: MergeDescriptions through SaveDescFile.
void WriteDescFile(Dos& dos, const HeldFile& descFile, const std::vector<DescChange>& changes,
                   Encoding encoding);

}  // namespace notix
