#pragma once
// The listing line of one directory entry, in UTF-8: name (columns 1-12),
// size or "<DIR>    " (13-21), date (22-31), time (32-38) and a blank (39),
// so that the description starts in column 40. Its fields are kept apart
// too, for a list laid out for another width.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "codepage/overflow_marks.h"
#include "datetime/country.h"
#include "dos/dos.h"

namespace notix {

inline constexpr std::size_t kListingWidth = 39;

// True when the entry is listed as a directory: its attribute byte is
// exactly the directory bit (a read-only or archived directory is a file).
inline bool IsPlainDirectory(uint8_t attr) { return attr == kAttrDirectory; }

// The size as the 9 size columns show it: in bytes below 1,000,000,000,
// above that a whole number of K, M, G or T (powers of 1024, rounded up).
std::string SizeText(uint64_t size);

inline constexpr std::size_t kNameColumns = 12;

// The name as the list shows it: a DOS-shaped file's in lower case, any
// other name as it is.
std::string ShownName(std::string_view name, bool isDir, bool longName);

// `width` name columns for `shown`: the name and blanks after it; a name
// longer than the columns, as much of it as fills all but the last and
// the mark of more on the right there (codepage/overflow_marks.h).
std::string NameColumns(std::string_view shown, std::size_t width = kNameColumns);

// The size or "<DIR>    ", the date and the time of `entry`.
ListingFields FormatListingFields(const FindRecord& entry, Dos& dos, DateTimeSettings& settings);

// A listing line: the name columns, the fields and a blank.
std::string ListingLine(std::string_view nameColumns, const ListingFields& fields);

}  // namespace notix
