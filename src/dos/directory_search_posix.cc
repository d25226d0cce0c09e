#include "dos/directory_search_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <unordered_set>

#include "dos/host_errors.h"
#include "dos/scoped_fd.h"
#include "dos/search_rules.h"

namespace notix {

DosError DirectorySearch::Begin(int dirFd, SearchRequest request,
                                std::unique_ptr<DirectorySearch>& out) {
  std::unique_ptr<DirectorySearch> search(new DirectorySearch(dirFd, std::move(request)));
  search->request_.Batch = std::max<std::size_t>(search->request_.Batch, 1);
  if (const DosError error = search->ReadBatch(); error != DosError::kNone) return error;
  out = std::move(search);
  return DosError::kNone;
}

DirectorySearch::~DirectorySearch() { close(dirFd_); }

bool DirectorySearch::Picks(std::string_view dosName) const {
  if (!MatchesSearchName(request_.SearchName, dosName)) return false;
  return !request_.Wanted || request_.Wanted(dosName);
}

template <typename Each>
DosError DirectorySearch::ForEachDosName(LeftOutNames leftOut, Each each) {
  // The stream reads through a duplicate of the descriptor, which shares
  // its position: from the start, whatever read it before.
  const int streamFd = fcntl(dirFd_, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) return DosErrorForErrno(errno, IoDirection::kReading);
  DIR* stream = fdopendir(streamFd);
  if (stream == nullptr) {
    const int err = errno;
    close(streamFd);
    return DosErrorForErrno(err, IoDirection::kReading);
  }
  rewinddir(stream);
  std::string dosName;
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    switch (SeeName(name, request_.Mask, request_.Encoding, dosName)) {
      case NameSight::kSeen:
        each(name, dosName);
        break;
      case NameSight::kLeftOut:
        if (leftOut == LeftOutNames::kCounted) ++namesLeftOut_;
        break;
      case NameSight::kPassed:
        break;
    }
  }
  closedir(stream);
  return readError != 0 ? DosErrorForErrno(readError, IoDirection::kReading) : DosError::kNone;
}

DosError DirectorySearch::ReadBatch() {
  const bool first = !bound_.has_value();
  names_.clear();
  starts_.clear();
  next_ = 0;
  // "." and "..": a DOS root has neither.
  if (first && !request_.IsDriveRoot) {
    for (std::string_view dot : {".", ".."}) {
      if (Picks(dot)) Pick(dot);
    }
  }
  // The smallest picked names after the bound, a batch at most: a heap
  // whose front is the largest of them.
  std::vector<std::string> batch;
  const LeftOutNames leftOut = first ? LeftOutNames::kCounted : LeftOutNames::kNotCounted;
  const DosError error =
      ForEachDosName(leftOut, [&](std::string_view hostName, const std::string& dosName) {
        if (bound_ && hostName <= *bound_) return;
        const bool full = batch.size() == request_.Batch;
        if (full && hostName >= batch.front()) return;
        if (!Picks(dosName)) return;
        if (full) {
          std::pop_heap(batch.begin(), batch.end());
          batch.pop_back();
        }
        batch.emplace_back(hostName);
        std::push_heap(batch.begin(), batch.end());
      });
  if (error != DosError::kNone) return error;
  lastBatch_ = batch.size() < request_.Batch;
  std::sort_heap(batch.begin(), batch.end());
  if (batch.empty()) return DosError::kNone;
  std::string largest = batch.back();
  if (const DosError twins = KeepSmallestSpellings(batch); twins != DosError::kNone) return twins;
  bound_ = std::move(largest);
  for (const std::string& name : batch) Pick(name);
  return DosError::kNone;
}

DosError DirectorySearch::KeepSmallestSpellings(std::vector<std::string>& batch) {
  const NameEncoding encoding = request_.Encoding;
  std::vector<std::string> keys(batch.size());
  bool someNameHasCase = false;
  std::string dosName;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    DosTextOf(batch[i], encoding, dosName);
    keys[i] = CaseFolded(dosName, encoding);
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
    const DosError error = ForEachDosName(LeftOutNames::kNotCounted,
                                          [&](std::string_view hostName, const std::string& dos) {
                                            if (hostName > *bound_) return;
                                            std::string key = CaseFolded(dos, encoding);
                                            if (batchKeys.count(key) != 0)
                                              earlier.insert(std::move(key));
                                          });
    if (error != DosError::kNone) return error;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (earlier.count(keys[i]) != 0) stays[i] = false;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!stays[i]) continue;
    if (kept != i) batch[kept] = std::move(batch[i]);
    ++kept;
  }
  batch.resize(kept);
  return DosError::kNone;
}

void DirectorySearch::Pick(std::string_view hostName) {
  starts_.push_back(static_cast<uint32_t>(names_.size()));
  names_.append(hostName);
  names_.push_back('\0');
}

std::string_view DirectorySearch::PickedName(std::size_t i) const {
  return std::string_view(names_.data() + starts_[i]);
}

DosError DirectorySearch::Next(FindRecord& out) {
  for (;;) {
    while (next_ < starts_.size()) {
      const std::string_view hostName = PickedName(next_++);
      FindRecord record;
      if (!Describe(hostName, record) || !FitsMask(record.Attr, request_.Mask)) continue;
      out = std::move(record);
      return DosError::kNone;
    }
    // A directory that can no longer be read has nothing more to give.
    if (lastBatch_ || ReadBatch() != DosError::kNone) return DosError::kNoMoreFiles;
  }
}

bool DirectorySearch::Describe(std::string_view hostName, FindRecord& record) {
  ++entriesDescribed_;
  const std::string name(hostName);
  struct stat own;
  if (name == ".") {
    if (fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(name, own, &own, std::nullopt, request_.Encoding);
    return true;
  }
  if (name == "..") {
    if (fstatat(dirFd_, "..", &own, 0) != 0 && fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(name, own, &own, std::nullopt, request_.Encoding);
    return true;
  }
  if (fstatat(dirFd_, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
  struct stat target;
  const struct stat* followed = &own;
  if (S_ISLNK(own.st_mode)) {
    followed = fstatat(dirFd_, name.c_str(), &target, 0) == 0 ? &target : nullptr;
  }
  if (!store_) store_ = StoreOf(dirFd_);
  const std::optional<uint8_t> stored = ReadStoredAttributes(dirFd_, name, own, *store_);
  record = RecordOf(name, own, followed, stored, request_.Encoding);
  return true;
}

}  // namespace notix
