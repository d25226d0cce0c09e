/*
 * Carries out a DOS find over one host directory in batches and flags case twins instead of
 * dropping them. ReadBatch streams names through ForEachName, which hands on only names that
 * SeeName does not pass over. It keeps the smallest picked names above the bound and hands the
 * batch to MarkCaseTwins, which fills twins_ beside starts_. Next describes each name at its turn
 * and sets CaseTwin from twins_. entriesHidden_ counts names that were picked but hidden by name
 * on the first read, and entries the mask rules out once described.
 */
#include "dos/directory_search_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unordered_map>

#include "dos/host_errors.h"
#include "dos/scoped_fd.h"
#include "dos/search_rules.h"

namespace notix {

DosError DirectorySearch::Begin(int dirFd, SearchRequest request,
                                std::unique_ptr<DirectorySearch>& out) {
  std::unique_ptr<DirectorySearch> search(new DirectorySearch(dirFd, std::move(request)));
  search->request_.Batch = std::max<std::size_t>(search->request_.Batch, 1);
  // The search name is DOS text; names are compared as text.
  search->request_.SearchName = NameText(search->request_.SearchName, NameEncoding::kBytes);
  if (!search->request_.SpellingSought.empty()) {
    // sought_ exists only when a spelling is sought, and it sees each name once, on the first
    // read.
    search->sought_.emplace(search->request_.SpellingSought, search->request_.Encoding);
  }
  // On failure the search and its descriptor are freed, and `out` is left as it was.
  if (const DosError error = search->ReadBatch(); error != DosError::kNone) return error;
  out = std::move(search);
  return DosError::kNone;
}

DirectorySearch::~DirectorySearch() { close(dirFd_); }

bool DirectorySearch::Picks(std::string_view hostName) const {
  const std::string name = NameText(hostName, request_.Encoding);
  if (!MatchesSearchName(request_.SearchName, name)) return false;
  return !request_.Wanted || request_.Wanted(name);
}

template <typename Each>
DosError DirectorySearch::ForEachName(Each each) {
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
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    // Names SeeName passes over never reach `each`, not even for the twin search.
    const NameSight sight = SeeName(name, request_.Mask);
    if (sight != NameSight::kPassed) each(name, sight);
  }
  closedir(stream);
  return readError != 0 ? DosErrorForErrno(readError, IoDirection::kReading) : DosError::kNone;
}

DosError DirectorySearch::ReadBatch() {
  const bool first = !bound_.has_value();
  names_.clear();
  starts_.clear();
  twins_.clear();
  next_ = 0;
  // "." and "..": a DOS root has neither.
  if (first && !request_.IsDriveRoot) {
    for (std::string_view dot : {".", ".."}) {
      if (Picks(dot)) Pick(dot);
    }
  }
  // The dot entries are never twins. twins_ keeps one flag per starts_ index.
  twins_.assign(starts_.size(), false);
  // The smallest picked names after the bound, a batch at most: a heap
  // whose front is the largest of them.
  std::vector<std::string> batch;
  // A name beyond the batch may be the twin of one in it; a name the
  // search does not pick is not, for it answers twins alike.
  bool someNamePassedOver = !first;
  const DosError error = ForEachName([&](std::string_view hostName, NameSight sight) {
    if (first && sought_) sought_->Consider(hostName);
    if (sight == NameSight::kHidden) {
      // Counted on the first read only, and only for names the search would pick.
      if (first && Picks(hostName)) ++entriesHidden_;
      return;
    }
    if (bound_ && hostName <= *bound_) return;
    const bool full = batch.size() == request_.Batch;
    if (full && hostName >= batch.front()) {
      someNamePassedOver = true;
      return;
    }
    if (!Picks(hostName)) return;
    if (full) {
      std::pop_heap(batch.begin(), batch.end());
      batch.pop_back();
      // The name evicted from the heap is passed over too.
      someNamePassedOver = true;
    }
    batch.emplace_back(hostName);
    std::push_heap(batch.begin(), batch.end());
  });
  if (error != DosError::kNone) return error;
  lastBatch_ = batch.size() < request_.Batch;
  std::sort_heap(batch.begin(), batch.end());
  if (batch.empty()) return DosError::kNone;
  bound_ = batch.back();
  // When nothing was passed over, the batch alone can settle twins and the directory is not read
  // again.
  if (const DosError twins = MarkCaseTwins(batch, !someNamePassedOver); twins != DosError::kNone) {
    return twins;
  }
  return DosError::kNone;
}

DosError DirectorySearch::MarkCaseTwins(const std::vector<std::string>& batch,
                                        bool wholeDirectory) {
  const NameEncoding encoding = request_.Encoding;
  // The batch's names by their case key: names sharing a key are twins.
  std::unordered_map<std::string, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    byKey[CaseKey(batch[i], encoding)].push_back(i);
  }
  std::vector<bool> twin(batch.size(), false);
  if (wholeDirectory) {
    for (const auto& [key, names] : byKey) {
      if (names.size() > 1) {
        // Every member of a shared key is flagged, the smallest included; none is dropped.
        for (std::size_t i : names) twin[i] = true;
      }
    }
  } else {
    // A twin may be any name of the directory in this batch or in another.
    const DosError error = ForEachName([&](std::string_view hostName, NameSight) {
      const auto found = byKey.find(CaseKey(hostName, encoding));
      if (found == byKey.end()) return;
      for (std::size_t i : found->second) {
        // A name never counts as its own twin.
        if (batch[i] != hostName) twin[i] = true;
      }
    });
    if (error != DosError::kNone) return error;
  }
  // Picking and pushing together keep twins_ aligned with starts_.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Pick(batch[i]);
    twins_.push_back(twin[i]);
  }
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
      const std::size_t picked = next_++;
      FindRecord record;
      if (!Describe(PickedName(picked), record)) continue;
      // Entries the mask rules out after description are added to the same hidden count.
      if (!FitsMask(record.Attr, request_.Mask)) {
        ++entriesHidden_;
        continue;
      }
      record.CaseTwin = twins_[picked];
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
    // For "." the target is its own status, and there are no stored attributes.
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
    // A dangling link has no target, and RecordOf receives null.
    followed = fstatat(dirFd_, name.c_str(), &target, 0) == 0 ? &target : nullptr;
  }
  // The store is looked up once, on the first entry that needs it.
  if (!store_) store_ = StoreOf(dirFd_);
  const std::optional<uint8_t> stored = ReadStoredAttributes(dirFd_, name, own, *store_);
  record = RecordOf(name, own, followed, stored, request_.Encoding);
  return true;
}

}  // namespace notix
