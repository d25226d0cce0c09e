#include "dos/dir_search_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>

#include "codepage/cp437.h"
#include "dos/run_ending.h"

namespace notix {
namespace {

constexpr std::size_t kDosNameMax = 12;
// Every code page 437 character lies below U+10000: at most 3 bytes of UTF-8.
constexpr std::size_t kUtf8BytesPerDosCharacter = 3;
constexpr int kFatFirstYear = 1980;
constexpr int kFatLastYear = 2107;

uint32_t PackFields(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFatFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

const uint32_t kEarliestPacked = PackFields(kFatFirstYear, 1, 1, 0, 0, 0);
const uint32_t kLatestPacked = PackFields(kFatLastYear, 12, 31, 23, 59, 58);

bool SameLetter(char a, char b) { return Cp437LowerCase(a) == Cp437LowerCase(b); }

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Whether `dosName` holds a letter that CaseFolded changes.
bool HasCase(std::string_view dosName, NameEncoding encoding) {
  return CaseFolded(dosName, encoding) != dosName;
}

// A path that reaches `name` in the directory open as `dirFd` through the
// descriptor itself, whatever the directory is called by now.
std::string PathThrough(int dirFd, std::string_view name) {
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + std::string(name);
}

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
    if (static_cast<unsigned char>(c) < 33) return false;
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool FitsMask(uint8_t attr, uint8_t mask) {
  constexpr uint8_t kExcluding = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume;
  return (attr & kExcluding & ~mask) == 0;
}

bool MatchesSearchName(std::string_view pattern, std::string_view name) {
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

int DirectorySearch::Begin(int dirFd, bool isDriveRoot, const SearchRequest& request,
                           std::unique_ptr<DirectorySearch>& out) {
  std::unique_ptr<DirectorySearch> search(
      new DirectorySearch(dirFd, request.mask, request.encoding));
  if (const int code = search->PickNames(isDriveRoot, request)) return code;
  out = std::move(search);
  return 0;
}

DirectorySearch::~DirectorySearch() { close(dirFd_); }

int DirectorySearch::PickNames(bool isDriveRoot, const SearchRequest& request) {
  const auto picks = [&request](std::string_view dosName) {
    if (!MatchesSearchName(request.searchName, dosName)) return false;
    return request.wanted == nullptr || !*request.wanted || (*request.wanted)(dosName);
  };
  // "." and "..": a DOS root has neither.
  if (!isDriveRoot) {
    for (std::string_view dot : {".", ".."}) {
      if (picks(dot)) Pick(dot);
    }
  }
  const std::size_t dots = starts_.size();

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
  rewinddir(stream);
  const bool takesHidden = (request.mask & kAttrHidden) != 0;
  const std::size_t longest =
      kDosNameMax * (encoding_ == NameEncoding::kUtf8 ? kUtf8BytesPerDosCharacter : 1);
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
    if (IsDotEntry(name)) continue;
    if (name[0] == '.' && !takesHidden) continue;  // hidden, whatever else its name is
    if (name.size() > longest || !DosTextOf(name, encoding_, dosName) ||
        !IsDosVisibleName(dosName)) {
      ++namesLeftOut_;
      continue;
    }
    if (!picks(dosName)) continue;
    if (HasCase(dosName, encoding_)) someNameHasCase_ = true;
    Pick(name);
  }
  closedir(stream);
  if (readError != 0) return DosCodeForErrno(readError, IoDirection::kReading);
  OrderPickedNames(dots);
  return 0;
}

void DirectorySearch::Pick(std::string_view hostName) {
  if (names_.size() + hostName.size() + 1 > std::numeric_limits<uint32_t>::max()) {
    throw std::bad_alloc();
  }
  starts_.push_back(static_cast<uint32_t>(names_.size()));
  names_.append(hostName);
  names_.push_back('\0');
}

std::string_view DirectorySearch::PickedName(std::size_t i) const {
  return std::string_view(names_.data() + starts_[i]);
}

void DirectorySearch::OrderPickedNames(std::size_t from) {
  const auto byBytes = [this](uint32_t a, uint32_t b) {
    return std::string_view(names_.data() + a) < std::string_view(names_.data() + b);
  };
  std::sort(starts_.begin() + static_cast<std::ptrdiff_t>(from), starts_.end(), byBytes);
  if (!someNameHasCase_) return;  // no two names can differ only in case

  // Of names that are equal but for case, the first in byte order stays.
  const std::size_t count = starts_.size() - from;
  std::string keys;
  std::vector<uint32_t> keyStarts;
  keyStarts.reserve(count);
  std::string dosName;
  for (std::size_t i = from; i < starts_.size(); ++i) {
    DosTextOf(PickedName(i), encoding_, dosName);
    keyStarts.push_back(static_cast<uint32_t>(keys.size()));
    keys += CaseFolded(dosName, encoding_);
    keys.push_back('\0');
  }
  const auto keyOf = [&](uint32_t k) { return std::string_view(keys.data() + keyStarts[k]); };
  std::vector<uint32_t> byKey(count);
  std::iota(byKey.begin(), byKey.end(), 0);
  // Stable: within one key the names stay in byte order.
  std::stable_sort(byKey.begin(), byKey.end(),
                   [&](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
  std::vector<bool> stays(count, true);
  for (std::size_t i = 1; i < count; ++i) {
    if (keyOf(byKey[i]) == keyOf(byKey[i - 1])) stays[byKey[i]] = false;
  }
  std::size_t kept = from;
  for (std::size_t k = 0; k < count; ++k) {
    if (stays[k]) starts_[kept++] = starts_[from + k];
  }
  starts_.resize(kept);
}

int DirectorySearch::Next(FindRecord& out) {
  while (next_ < starts_.size()) {
    const std::string_view hostName = PickedName(next_++);
    FindRecord record;
    if (!Describe(hostName, record) || !FitsMask(record.attr, mask_)) continue;
    out = std::move(record);
    return 0;
  }
  return kDosNoMoreFiles;
}

bool DirectorySearch::Describe(std::string_view hostName, FindRecord& record) {
  ++entriesDescribed_;
  const std::string name(hostName);
  struct stat own;
  if (name == ".") {
    if (fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(own, kAttrDirectory);
  } else if (name == "..") {
    if (fstatat(dirFd_, "..", &own, 0) != 0 && fstat(dirFd_, &own) != 0) return false;
    record = RecordOf(own, kAttrDirectory);
  } else {
    if (fstatat(dirFd_, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    struct stat target;
    const struct stat* followed = &own;
    if (S_ISLNK(own.st_mode)) {
      followed = fstatat(dirFd_, name.c_str(), &target, 0) == 0 ? &target : nullptr;
    }
    if (!store_) store_ = StoreOf(dirFd_);
    const std::optional<uint8_t> stored =
        ReadStoredAttributes(dirFd_, name, PathThrough(dirFd_, name), own, *store_);
    record = RecordOf(followed ? *followed : own, DeriveAttributes(name, own, followed, stored));
  }
  DosTextOf(hostName, encoding_, record.name);
  record.hostName = name;
  return true;
}

}  // namespace notix
