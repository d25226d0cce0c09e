#pragma once
// The directory search's rules, apart from any directory: which host names
// are looked at, which entries a search name and an attribute mask take,
// and the record of an entry made from its status. The search itself
// (directory_search_posix.h) reads the directories; everything it decides
// is decided here.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/host_names.h"

namespace notix {

// The FAT form of a host time in local time: date in the high 16 bits, time
// (seconds halved) in the low 16; clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58, the range FAT can hold.
uint32_t PackFatTimeDate(time_t when);

// DOS's selection: an entry is returned when its hidden, system, directory
// and volume bits all lie within `mask`; read-only and archive never exclude.
bool FitsMask(uint8_t attr, uint8_t mask);

// Whether the name `name` (text) answers the search name `pattern`: "*.*"
// and "*" take every name; otherwise "*" stands for any run and "?" for one
// character, and letters compare without regard to case (MatchesFolded).
bool MatchesSearchName(std::string_view pattern, std::string_view name);

// What a search makes of a host name, before anything else about its entry
// is looked at.
enum class NameSight {
  // A name the search looks at further.
  kSeen,
  // "." or ".." as the directory lists them: a search adds its own.
  kPassed,
  // A name beginning with a dot, which is hidden, where the mask takes no
  // hidden entry.
  kHidden,
};

NameSight SeeName(std::string_view hostName, uint8_t mask);

// The record of the entry `hostName`: `own` is its status (lstat), `followed`
// the status of what a symbolic link leads to (null for a dangling link; the
// same as `own` for anything else), `stored` the attribute bits stored for
// it. "." and ".." are directories and nothing else. Its Name is the host
// name as text (NameText).
FindRecord RecordOf(std::string_view hostName, const struct stat& own, const struct stat* followed,
                    std::optional<uint8_t> stored, NameEncoding encoding);

}  // namespace notix
