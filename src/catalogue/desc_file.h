#pragma once
// DESCRIPT.ION: one record per non-empty line, "name blank description".
// Lines end at CR, LF or Ctrl-Z, a second terminator right after the first
// belonging to the same line end; reading stops at a Ctrl-Z or the end of
// the file at the start of a line. Written back as name, blank,
// description, CR LF.

#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "dos/dos.h"

namespace notix {

inline constexpr std::size_t kLineBufferSize = 1024;
inline constexpr std::size_t kLineTextMax = 255;

enum class ParseMode {
  kFileLine,  // the description follows the first blank
  kListRow,   // the description is the row's text from column 40
};

// What reading found, so that a save never replaces a description file
// that exists but could not be read.
struct DescFileStatus {
  int openError = 0;  // host errno of a refused open; 0 when read or missing
};

// Fills `table` from the file at `descFilePath`; a missing or unopenable
// file gives an empty table. The file is set to the archive attribute alone
// before it is opened and hidden with the archive bit after it is closed,
// unless `keepAttributes` (a run that only lists touches nothing).
DescFileStatus ReadDescFile(Dos& dos, const std::string& descFilePath, DescTable& table,
                            bool keepAttributes = false);

// The next line of `file` (up to its first NUL, at most 255 characters);
// the file is left at the start of the line after it.
std::string ReadLongLine(ByteReader& file);

// Creates the record at `pos` (the table's count + 1) from `text`.
void ParseDescLine(std::string_view text, ParseMode mode, int pos, DescTable& table);

// Merges the changed rows into `descs` and rewrites the file. The new
// content goes to a temporary file that replaces the old one only when
// complete; any failure leaves the old file as it was.
void WriteDescFile(Dos& dos, const std::string& descFilePath, const EntryTable& rows,
                   DescTable& descs, const DescFileStatus& status);

}  // namespace notix
