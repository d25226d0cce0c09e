#pragma once
// The listing line of one directory entry, in UTF-8: name (columns 1-12),
// size or "<DIR>    " (13-21), date (22-31), time (32-38) and a blank (39),
// so that the description starts in column 40.

#include <cstdint>
#include <string>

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

// The listing line of `entry`, whose Name the caller has made UTF-8.
std::string FormatListLine(const FindRecord& entry, Dos& dos, DateTimeSettings& settings);

}  // namespace notix
