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

// How many picked names a search keeps at a time.
inline constexpr std::size_t kSearchBatch = 2048;

// What a search is asked for.
struct SearchRequest {
  std::string searchName;  // the DOS search name: "*.*", "A.TXT"
  uint8_t mask = 0;
  NameFilter wanted;  // empty: every name
  NameEncoding encoding = NameEncoding::kBytes;
  std::size_t batch = kSearchBatch;
};

// One search of one host directory. It returns the names it picks in this
// order: "." and ".." first unless the directory is a drive's root, then
// the host names in byte order, of names that differ only in case the
// smallest alone. It keeps no more than a batch of them at a time, the
// smallest not yet returned: memory does not grow with the directory, and
// the directory is read again only by a caller that goes beyond a batch.
// Each entry is described, through the open directory, when its turn comes.
class DirectorySearch : public FindState::Search {
 public:
  // Begins a search of the directory open as `dirFd`, which the search
  // takes over. A name is picked when it is a DOS name a DOS program could
  // see, the mask does not rule it out by the name alone (a name beginning
  // with a dot is hidden), and it answers the search name and `wanted`. 0,
  // or a DOS code for a directory that cannot be read.
  static int Begin(int dirFd, bool isDriveRoot, SearchRequest request,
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
  DirectorySearch(int dirFd, SearchRequest request) : dirFd_(dirFd), request_(std::move(request)) {}

  // Reads the directory for the next batch: the smallest picked names after
  // those of the batches before. 0, or a DOS code.
  int ReadBatch(bool isDriveRoot);
  // Calls `each` with every entry's host name and DOS name that a DOS
  // program could see; counts the others, when `count` says so.
  template <typename Each>
  int ForEachDosName(bool count, Each each);
  bool Picks(std::string_view dosName) const;
  void Pick(std::string_view hostName);
  // Of the names of the batch that differ only in case, or whose smaller
  // twin came in an earlier batch, only the smallest stays.
  int KeepSmallestSpellings(std::vector<std::string>& batch);
  std::string_view PickedName(std::size_t i) const;
  // The record of the entry `hostName`; false when it is gone.
  bool Describe(std::string_view hostName, FindRecord& record);

  int dirFd_;
  SearchRequest request_;
  std::optional<AttributeStore> store_;  // found out when first needed
  // The names of the batch, one buffer, each name ended by a NUL, and
  // where each begins, in the order they are returned.
  std::string names_;
  std::vector<uint32_t> starts_;
  std::size_t next_ = 0;
  // The largest name the batches so far took in; none before the first.
  std::optional<std::string> bound_;
  bool lastBatch_ = false;
  std::size_t namesLeftOut_ = 0;
  std::size_t entriesDescribed_ = 0;
};

}  // namespace notix
