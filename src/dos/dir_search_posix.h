#pragma once
// The directory search on the host: what one host directory looks like to
// a DOS program, read once and kept as a snapshot, and the DOS selection of
// entries by attribute mask and search name.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace notix {

// The FAT form of a host time in local time: date in the high 16 bits, time
// (seconds halved) in the low 16; clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58, the range FAT can hold.
uint32_t PackFatTimeDate(time_t when);

// A name a DOS program could see: at most 12 bytes, none of them below 33
// and none of " * / : < > ? \ |.
bool IsDosVisibleName(std::string_view name);

// DOS's selection: an entry is returned when its hidden, system, directory
// and volume bits all lie within `mask`; read-only and archive never exclude.
bool FitsMask(uint8_t attr, uint8_t mask);

// Whether `name` answers the search name `pattern`: "*.*" and "*" take every
// name; otherwise '*' stands for any run and '?' for one character, and
// letters compare without regard to case.
bool MatchesSearchName(std::string_view pattern, std::string_view name);

// One host directory as the search sees it: "." and ".." first unless it is
// a drive's root, then every visible name in byte order, of names that differ
// only in case the smallest alone.
struct DirectorySnapshot {
  std::string hostPath;
  bool isDriveRoot =
      false;  // the same host directory may be one drive's root and another's subdirectory
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::vector<FindRecord> records;
};

// Reads the directory at `hostPath`. 0, 3 when it does not exist or is not a
// directory, or another DOS code for other failures.
int ReadDirectorySnapshot(const std::string& hostPath, bool isDriveRoot, DirectorySnapshot& out);

// Whether `snapshot` still shows the directory at `hostPath`, seen as a
// drive's root or not: the same directory, not modified since it was read.
bool SnapshotIsCurrent(const DirectorySnapshot& snapshot, const std::string& hostPath,
                       bool isDriveRoot);

}  // namespace notix
