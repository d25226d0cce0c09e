#pragma once
// The directory search on the host: one host directory read as DOS would
// list it, a batch of names at a time. What the search makes of each name
// and entry is decided by the search rules (search_rules.h); here the
// directory is read, the names picked are kept in order with their case
// twins marked, and each entry is looked at (its status, its stored
// attributes) only when its turn comes to be returned.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/attributes_posix.h"
#include "dos/dos.h"
#include "dos/host_files_posix.h"
#include "dos/host_names.h"

namespace notix {

// How many picked names a search keeps at a time.
inline constexpr std::size_t kSearchBatch = 2048;

// What a search is asked for.
struct SearchRequest {
  std::string SearchName;  // the DOS search name as text: "*.*", "A.TXT"
  uint8_t Mask = 0;
  NameFilter Wanted;  // empty: every name
  NameEncoding Encoding = NameEncoding::kBytes;
  bool IsDriveRoot = false;  // a drive's root lists no "." or ".."
  std::size_t Batch = kSearchBatch;
  // A DOS name whose other spelling (OtherSpelling) the first reading
  // looks for as it goes; empty: none.
  std::string SpellingSought{};
};

// One search of one host directory. It returns the names it picks in this
// order: "." and ".." first unless the directory is a drive's root, then
// the host names in byte order. It keeps no more than a batch of them at a
// time, the smallest not yet returned: memory does not grow with the
// directory, and the directory is read again only when it holds more
// picked names than a batch. Each entry is described, through the open
// directory, when its turn comes.
class DirectorySearch : public DosSearch {
 public:
  // Begins a search of the directory open as `dirFd`, which the search
  // takes over. A name is picked when it answers the search name and
  // `Wanted`, and is not hidden by its dot alone (SeeName). kNone, or the
  // error of a directory that cannot be read.
  static DosError Begin(int dirFd, SearchRequest request, std::unique_ptr<DirectorySearch>& out);
  ~DirectorySearch() override;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The next picked entry that fits the mask, described in `out`: kNone, or
  // kNoMoreFiles when none is left. An entry removed meanwhile is passed
  // over.
  DosError Next(FindRecord& out);

  // The entries passed over so far for the mask alone, of those a name of
  // which is picked: a name beginning with a dot where the mask takes no
  // hidden entry, and entries whose hidden or system bit it excludes.
  std::size_t EntriesHidden() const { return entriesHidden_; }
  // How many entries have been looked at beyond their names so far.
  std::size_t EntriesDescribed() const { return entriesDescribed_; }
  // What the first reading found of the name sought: nothing when none was
  // sought; otherwise the other spelling, if any entry has one.
  const std::optional<OtherSpelling>& SpellingSought() const { return sought_; }

 private:
  DirectorySearch(int dirFd, SearchRequest request) : dirFd_(dirFd), request_(std::move(request)) {}

  // Whether a reading of the directory counts the hidden names it meets:
  // only the first does, so that each is counted once.
  enum class HiddenNames { kCounted, kNotCounted };

  // Reads the directory for the next batch: the smallest picked names after
  // those of the batches before. kNone, or the error of the reading.
  DosError ReadBatch();
  // Calls `each` with every host name of the directory (but "." and ".."
  // as it lists them) and its sight.
  template <typename Each>
  DosError ForEachName(Each each);
  bool Picks(std::string_view hostName) const;
  void Pick(std::string_view hostName);
  // Marks the names of the batch that another name of the directory
  // differs from only in case. `wholeDirectory`: the batch holds every
  // name the search picks, and so every twin of each, so that no reading
  // is needed.
  DosError MarkCaseTwins(const std::vector<std::string>& batch, bool wholeDirectory);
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
  std::vector<bool> twins_;  // by the same index
  std::size_t next_ = 0;
  // The largest name the batches so far took in; none before the first.
  std::optional<std::string> bound_;
  bool lastBatch_ = false;
  std::size_t entriesHidden_ = 0;
  std::size_t entriesDescribed_ = 0;
  std::optional<OtherSpelling> sought_;
};

}  // namespace notix
