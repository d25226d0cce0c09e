/*
 * Carries out a DOS find over one host directory in batches. Begin builds the search and reads its
 * first batch. Next hands out the picked names in order and calls ReadBatch again when a batch
 * runs out and more may remain. ReadBatch streams the directory through ForEachDosName and keeps,
 * in a max-heap, the smallest picked host names above the bound. KeepSmallestSpellings then drops
 * case twins, reading the directory once more for twins from earlier batches. Picked names sit in
 * one NUL-separated buffer indexed by starts_, and Describe calls stat and reads stored attributes
 * only when a name's turn comes.
 */
#include "dos/dir_search_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "codepage/cp437.h"
#include "dos/host_errors.h"

namespace notix {
namespace {

// An 8.3 name: eight characters, a dot and three more.
constexpr std::size_t kDosNameMax = 12;
// Every code page 437 character lies below U+10000: at most 3 bytes of UTF-8.
constexpr std::size_t kUtf8BytesPerDosCharacter = 3;
// FAT keeps the year in 7 bits counted from 1980: 1980 + 127 = 2107.
constexpr int kFatFirstYear = 1980;
constexpr int kFatLastYear = 2107;

// Expects fields already in FAT range. Example: 2024-03-15 10:30:45 gives date (44<<9)|(3<<5)|15 =
// 22639 and time (10<<11)|(30<<5)|22 = 21462; the odd second is lost.
uint32_t PackFields(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFatFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

// The clamping ends used by PackFatTimeDate.
const uint32_t kEarliestPacked = PackFields(kFatFirstYear, 1, 1, 0, 0, 0);
const uint32_t kLatestPacked = PackFields(kFatLastYear, 12, 31, 23, 59, 58);

bool SameLetter(char a, char b) { return Cp437LowerCase(a) == Cp437LowerCase(b); }

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// A path that reaches `name` in the directory open as `dirFd` through the
// descriptor itself, whatever the directory is called by now.
std::string PathThrough(int dirFd, std::string_view name) {
  // Going through the descriptor's /proc entry keeps the path right even if the directory was
  // renamed or moved since it was opened.
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + std::string(name);
}

// A directory reports size 0; the time is the modification time.
FindRecord RecordOf(const struct stat& st, uint8_t attr) {
  FindRecord record;
  record.attr = attr;
  record.packedTimeDate = PackFatTimeDate(st.st_mtim.tv_sec);
  record.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  return record;
}

}  // namespace

uint32_t PackFatTimeDate(time_t when) {
  struct tm local;
  // When localtime_r cannot convert the time, a time before the epoch clamps to the earliest value
  // and any other to the latest.
  if (localtime_r(&when, &local) == nullptr) return when < 0 ? kEarliestPacked : kLatestPacked;
  const int year = local.tm_year + 1900;
  if (year < kFatFirstYear) return kEarliestPacked;
  if (year > kFatLastYear) return kLatestPacked;
  // A leap second (tm_sec 60) still fits the 5-bit field as 30.
  return PackFields(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    std::min(local.tm_sec, 59));
}

bool IsDosVisibleName(std::string_view dosName) {
  if (dosName.empty() || dosName.size() > kDosNameMax) return false;
  for (char c : dosName) {
    // Below 33 rules out the blank as well as the control characters.
    if (static_cast<unsigned char>(c) < 33) return false;
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// Example: a hidden file under a mask without the hidden bit leaves that bit after `& ~mask`, so
// it is excluded. Read-only and archive are not in kExcluding, so they never exclude.
bool FitsMask(uint8_t attr, uint8_t mask) {
  constexpr uint8_t kExcluding = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume;
  return (attr & kExcluding & ~mask) == 0;
}

bool MatchesSearchName(std::string_view pattern, std::string_view name) {
  // This shortcut makes "*.*" match a name with no dot too, which the general match below would
  // not do.
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative wildcard match with one back-tracking point for the last '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// --- One search ----------------------------------------------------------------

int DirectorySearch::Begin(int dirFd, bool isDriveRoot, SearchRequest request,
                           std::unique_ptr<DirectorySearch>& out) {
  // The search owns dirFd from here on, so an early return below still closes it in the
  // destructor.
  std::unique_ptr<DirectorySearch> search(new DirectorySearch(dirFd, std::move(request)));
  // A batch of 0 would count as full with an empty heap, whose front would then be read.
  search->request_.batch = std::max<std::size_t>(search->request_.batch, 1);
  // On failure the search is freed and `out` is left as it was.
  if (const int code = search->ReadBatch(isDriveRoot)) return code;
  out = std::move(search);
  return 0;
}

DirectorySearch::~DirectorySearch() { close(dirFd_); }

bool DirectorySearch::Picks(std::string_view dosName) const {
  if (!MatchesSearchName(request_.searchName, dosName)) return false;
  return !request_.wanted || request_.wanted(dosName);
}

template <typename Each>
int DirectorySearch::ForEachDosName(bool count, Each each) {
  // The stream reads through a duplicate of the descriptor, which shares
  // its position: from the start, whatever read it before.
  const int streamFd = fcntl(dirFd_, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) return DosCodeForErrno(errno, IoDirection::kReading);
  DIR* stream = fdopendir(streamFd);
  if (stream == nullptr) {
    const int err = errno;
    close(streamFd);
    return DosCodeForErrno(err, IoDirection::kReading);
  }
  // Rewinding matters because the shared offset may sit wherever an earlier pass left it.
  rewinddir(stream);
  const bool takesHidden = (request_.mask & kAttrHidden) != 0;
  // 12 bytes, or 36 for UTF-8. A longer host name cannot become 12 DOS characters, so it is
  // skipped before any conversion.
  const std::size_t longest =
      kDosNameMax * (request_.encoding == NameEncoding::kUtf8 ? kUtf8BytesPerDosCharacter : 1);
  std::string dosName;
  int readError = 0;
  for (;;) {
    // Cleared so that a null from readdir can tell the end of the directory from an error.
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (IsDotEntry(name)) continue;
    // Dot names are left out before conversion and are not counted in namesLeftOut_.
    if (name[0] == '.' && !takesHidden) continue;  // hidden, whatever else its name is
    if (name.size() > longest || !DosTextOf(name, request_.encoding, dosName) ||
        !IsDosVisibleName(dosName)) {
      // Counted on the first pass only, so rereads for later batches or twins do not count again.
      if (count) ++namesLeftOut_;
      continue;
    }
    each(name, dosName);
  }
  closedir(stream);
  return readError != 0 ? DosCodeForErrno(readError, IoDirection::kReading) : 0;
}

int DirectorySearch::ReadBatch(bool isDriveRoot) {
  const bool first = !bound_.has_value();
  names_.clear();
  starts_.clear();
  next_ = 0;
  // "." and "..": a DOS root has neither.
  if (first && !isDriveRoot) {
    for (std::string_view dot : {".", ".."}) {
      if (Picks(dot)) Pick(dot);
    }
  }
  // The smallest picked names after the bound, a batch at most: a heap
  // whose front is the largest of them.
  std::vector<std::string> batch;
  const int code =
      ForEachDosName(first, [&](std::string_view hostName, const std::string& dosName) {
        // Names at or below the bound came in earlier batches; comparison is by host bytes.
        if (bound_ && hostName <= *bound_) return;
        const bool full = batch.size() == request_.batch;
        // The heap's front is its largest name. When the heap is full, a name no smaller is
        // dropped before the costlier Picks.
        if (full && hostName >= batch.front()) return;
        if (!Picks(dosName)) return;
        if (full) {
          std::pop_heap(batch.begin(), batch.end());
          batch.pop_back();
        }
        batch.emplace_back(hostName);
        std::push_heap(batch.begin(), batch.end());
      });
  if (code != 0) return code;
  // Fewer names than a batch means the directory is used up. With exactly a batch left, the next
  // ReadBatch finds none and sets this then.
  lastBatch_ = batch.size() < request_.batch;
  std::sort_heap(batch.begin(), batch.end());
  if (batch.empty()) return 0;
  // Kept before twins are removed, so the bound still covers every name this pass took in.
  std::string largest = batch.back();
  if (const int spellingsCode = KeepSmallestSpellings(batch)) return spellingsCode;
  // Set only after KeepSmallestSpellings, which needs the previous bound to find twins in earlier
  // batches.
  bound_ = std::move(largest);
  for (const std::string& name : batch) Pick(name);
  return 0;
}

int DirectorySearch::KeepSmallestSpellings(std::vector<std::string>& batch) {
  const NameEncoding encoding = request_.encoding;
  std::vector<std::string> keys(batch.size());
  bool someNameHasCase = false;
  std::string dosName;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // The result is not checked: each of these names already converted in ForEachDosName.
    DosTextOf(batch[i], encoding, dosName);
    keys[i] = CaseFolded(dosName, encoding);
    // If no key differs from its name, no two distinct names can share a key, so the sort below is
    // skipped.
    if (keys[i] != dosName) someNameHasCase = true;
  }
  std::vector<bool> stays(batch.size(), true);
  // Twins within the batch: two names that differ only in case, one of
  // them at least holds a letter that folds.
  if (someNameHasCase) {
    std::vector<std::size_t> byKey(batch.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    // Stable: of one key, the names stay in byte order.
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 1; i < byKey.size(); ++i) {
      if (keys[byKey[i]] == keys[byKey[i - 1]]) stays[byKey[i]] = false;
    }
  }
  // Twins that came in an earlier batch, for which the directory is read
  // again.
  if (bound_) {
    std::unordered_set<std::string> batchKeys(keys.begin(), keys.end());
    std::unordered_set<std::string> earlier;
    const int code = ForEachDosName(false, [&](std::string_view hostName, const std::string& dos) {
      // Only names from earlier batches, which were already returned, are collected here.
      if (hostName > *bound_) return;
      std::string key = CaseFolded(dos, encoding);
      if (batchKeys.count(key) != 0) earlier.insert(std::move(key));
    });
    if (code != 0) return code;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (earlier.count(keys[i]) != 0) stays[i] = false;
    }
  }
  // Moves the kept names to the front, keeping their order.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!stays[i]) continue;
    if (kept != i) batch[kept] = std::move(batch[i]);
    ++kept;
  }
  batch.resize(kept);
  return 0;
}

void DirectorySearch::Pick(std::string_view hostName) {
  // Offsets into the shared buffer. PickedName reads up to the NUL that ends each name.
  starts_.push_back(static_cast<uint32_t>(names_.size()));
  names_.append(hostName);
  names_.push_back('\0');
}

std::string_view DirectorySearch::PickedName(std::size_t i) const {
  return std::string_view(names_.data() + starts_[i]);
}

int DirectorySearch::Next(FindRecord& out) {
  for (;;) {
    while (next_ < starts_.size()) {
      const std::string_view hostName = PickedName(next_++);
      FindRecord record;
      // An entry that has vanished is skipped. So is one whose attributes, known only now, fail
      // the mask.
      if (!Describe(hostName, record) || !FitsMask(record.attr, request_.mask)) continue;
      out = std::move(record);
      return 0;
    }
    // A directory that can no longer be read has nothing more to give.
    if (lastBatch_ || ReadBatch(false) != 0) return kDosNoMoreFiles;
  }
}

bool DirectorySearch::Describe(std::string_view hostName, FindRecord& record) {
  ++entriesDescribed_;
  const std::string name(hostName);
  struct stat own;
  // "." is the open directory itself.
  if (name == ".") {
    if (fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(own, kAttrDirectory);
  } else if (name == "..") {
    // When the parent cannot be examined, ".." is described as the directory itself.
    if (fstatat(dirFd_, "..", &own, 0) != 0 && fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(own, kAttrDirectory);
  } else {
    // `own` describes a symbolic link itself. The size and time come from its target when the link
    // resolves, and from the link when it is dangling.
    if (fstatat(dirFd_, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct stat target;
    const struct stat* followed = &own;
    if (S_ISLNK(own.st_mode)) {
      followed = fstatat(dirFd_, name.c_str(), &target, 0) == 0 ? &target : nullptr;
    }
    // The store is looked up once, on the first entry described, and reused after that.
    if (!store_) store_ = StoreOf(dirFd_);
    const std::optional<uint8_t> stored =
        ReadStoredAttributes(dirFd_, name, PathThrough(dirFd_, name), own, *store_);
    record = RecordOf(followed ? *followed : own, DeriveAttributes(name, own, followed, stored));
  }
  DosTextOf(hostName, request_.encoding, record.name);
  record.hostName = name;
  return true;
}

}  // namespace notix
