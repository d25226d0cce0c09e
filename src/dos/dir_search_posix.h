#pragma once
// The directory search on the host: what one host directory looks like to
// a DOS program, and the DOS selection of entries by attribute mask and
// search name. A search reads the names first and keeps only those it
// picks; an entry is looked at further (its status, its stored attributes)
// only when its turn comes to be returned.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/attributes_posix.h"
#include "dos/dos.h"
#include "dos/host_names.h"

namespace notix {

// The FAT form of a host time in local time: date in the high 16 bits, time
// (seconds halved) in the low 16; clamped to 1980-01-01 00:00:00 ..
// 2107-12-31 23:59:58, the range FAT can hold.
uint32_t PackFatTimeDate(time_t when);

// A DOS name a DOS program could see: at most 12 characters, none of them
// below 33 and none of " * / : < > ? \ |.
bool IsDosVisibleName(std::string_view dosName);

// DOS's selection: an entry is returned when its hidden, system, directory
// and volume bits all lie within `mask`; read-only and archive never exclude.
bool FitsMask(uint8_t attr, uint8_t mask);

// Whether the DOS name `name` answers the search name `pattern`: "*.*" and
// "*" take every name; otherwise '*' stands for any run and '?' for one
// character, and letters compare without regard to case (A-Z and the
// accented capitals of the code page).
bool MatchesSearchName(std::string_view pattern, std::string_view name);

// What a search is asked for.
struct SearchRequest {
  std::string_view searchName;  // the DOS search name: "*.*", "A.TXT"
  uint8_t mask = 0;
  const NameFilter* wanted = nullptr;  // null or empty: every name
  NameEncoding encoding = NameEncoding::kBytes;
};

// One search of one host directory: the names it picked when it began, in
// the order it returns them ("." and ".." first unless the directory is a
// drive's root, then the host names in byte order, of names that differ
// only in case the smallest alone), and the open directory through which
// each is described when its turn comes.
class DirectorySearch : public FindState::Search {
 public:
  // Reads the names of the directory open as `dirFd`, which the search
  // takes over. A name is picked when it is a DOS name a DOS program could
  // see, the mask does not rule it out by the name alone (a name beginning
  // with a dot is hidden), and it answers the search name and `wanted`. 0,
  // or a DOS code for a directory that cannot be read.
  static int Begin(int dirFd, bool isDriveRoot, const SearchRequest& request,
                   std::unique_ptr<DirectorySearch>& out);
  ~DirectorySearch() override;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The next picked entry that fits the mask, described in `out`: 0, or 18
  // when none is left. An entry removed meanwhile is passed over.
  int Next(FindRecord& out);

  // The entries of the directory left out because their names are not DOS
  // names a DOS program could see. An entry the mask rules out by its name
  // anyway (a hidden name beginning with a dot) is not counted.
  std::size_t NamesLeftOut() const { return namesLeftOut_; }
  // How many entries have been looked at beyond their names so far.
  std::size_t EntriesDescribed() const { return entriesDescribed_; }

 private:
  DirectorySearch(int dirFd, uint8_t mask, NameEncoding encoding)
      : dirFd_(dirFd), mask_(mask), encoding_(encoding) {}

  // Reads the directory's names and keeps those `request` picks.
  int PickNames(bool isDriveRoot, const SearchRequest& request);
  void Pick(std::string_view hostName);
  // The picked names after the dot entries in byte order, each name that
  // differs from another only in case left out but for the smallest.
  void OrderPickedNames(std::size_t from);
  std::string_view PickedName(std::size_t i) const;
  // The record of the entry `hostName`; false when it is gone.
  bool Describe(std::string_view hostName, FindRecord& record);

  int dirFd_;
  uint8_t mask_;
  NameEncoding encoding_;
  std::optional<AttributeStore> store_;  // found out when first needed
  // The picked host names, one buffer, each name ended by a NUL, and where
  // each begins, in the order they are returned.
  std::string names_;
  std::vector<uint32_t> starts_;
  bool someNameHasCase_ = false;  // a picked name has a letter with another case
  std::size_t next_ = 0;
  std::size_t namesLeftOut_ = 0;
  std::size_t entriesDescribed_ = 0;
};

}  // namespace notix
