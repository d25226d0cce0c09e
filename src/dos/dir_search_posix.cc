#include "dos/dir_search_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "dos/attributes_posix.h"
#include "dos/drive_table.h"
#include "dos/run_ending.h"

namespace notix {
namespace {

constexpr std::size_t kDosNameMax = 12;
constexpr int kFatFirstYear = 1980;
constexpr int kFatLastYear = 2107;

uint32_t PackFields(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFatFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

const uint32_t kEarliestPacked = PackFields(kFatFirstYear, 1, 1, 0, 0, 0);
const uint32_t kLatestPacked = PackFields(kFatLastYear, 12, 31, 23, 59, 58);

bool SameLetter(char a, char b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return lower(a) == lower(b);
}

bool IsMissingDirectory(int err) {
  return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG;
}

FindRecord RecordOf(std::string name, const struct stat& st, uint8_t attr) {
  FindRecord record;
  record.attr = attr;
  record.packedTimeDate = PackFatTimeDate(st.st_mtim.tv_sec);
  record.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  record.name = std::move(name);
  return record;
}

// "." and "..": plain directories, as DOS keeps them.
void AddDotEntries(int dirFd, std::vector<FindRecord>& records) {
  struct stat self;
  struct stat parent;
  if (fstat(dirFd, &self) != 0) return;
  if (fstatat(dirFd, "..", &parent, 0) != 0) parent = self;
  records.push_back(RecordOf(".", self, kAttrDirectory));
  records.push_back(RecordOf("..", parent, kAttrDirectory));
}

// The visible names of the directory, in byte order, each case-insensitive
// name once under its smallest spelling (the one path resolution picks).
std::vector<std::string> VisibleNames(DIR* stream) {
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !IsDosVisibleName(name)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  std::unordered_set<std::string> seen;
  seen.reserve(names.size());
  std::vector<std::string> unique;
  unique.reserve(names.size());
  for (std::string& name : names) {
    if (seen.insert(HostLowerCase(name)).second) unique.push_back(std::move(name));
  }
  return unique;
}

void AddEntry(int dirFd, const std::string& dirPath, std::string name, AttributeStore& store,
              std::vector<FindRecord>& records) {
  struct stat own;
  if (fstatat(dirFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return;  // gone meanwhile
  struct stat target;
  const struct stat* followed = &own;
  if (S_ISLNK(own.st_mode)) {
    followed = fstatat(dirFd, name.c_str(), &target, 0) == 0 ? &target : nullptr;
  }
  const std::string hostPath = dirPath + (dirPath.back() == '/' ? "" : "/") + name;
  const std::optional<uint8_t> stored = ReadStoredAttributes(dirFd, name, hostPath, own, store);
  const uint8_t attr = DeriveAttributes(name, own, followed, stored);
  records.push_back(RecordOf(std::move(name), followed ? *followed : own, attr));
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

bool IsDosVisibleName(std::string_view name) {
  if (name.empty() || name.size() > kDosNameMax) return false;
  for (char c : name) {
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

int ReadDirectorySnapshot(const std::string& hostPath, bool isDriveRoot, DirectorySnapshot& out) {
  const int dirFd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    const int err = errno;
    return IsMissingDirectory(err) ? kDosPathNotFound : DosCodeForErrno(err, IoDirection::kReading);
  }
  struct stat self;
  if (fstat(dirFd, &self) != 0) {
    const int err = errno;
    close(dirFd);
    return DosCodeForErrno(err, IoDirection::kReading);
  }
  // The stream takes over the descriptor; a duplicate stays for fstatat.
  DIR* stream = fdopendir(dup(dirFd));
  if (stream == nullptr) {
    const int err = errno;
    close(dirFd);
    return DosCodeForErrno(err, IoDirection::kReading);
  }
  const std::vector<std::string> names = VisibleNames(stream);
  closedir(stream);

  out.hostPath = hostPath;
  out.isDriveRoot = isDriveRoot;
  out.device = self.st_dev;
  out.inode = self.st_ino;
  out.modified = self.st_mtim;
  out.records.clear();
  out.records.reserve(names.size() + 2);
  if (!isDriveRoot) AddDotEntries(dirFd, out.records);
  AttributeStore store = StoreOf(dirFd);
  for (const std::string& name : names) AddEntry(dirFd, hostPath, name, store, out.records);
  close(dirFd);
  return 0;
}

bool SnapshotIsCurrent(const DirectorySnapshot& snapshot, const std::string& hostPath,
                       bool isDriveRoot) {
  if (snapshot.hostPath != hostPath || snapshot.isDriveRoot != isDriveRoot) return false;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  return st.st_dev == snapshot.device && st.st_ino == snapshot.inode &&
         st.st_mtim.tv_sec == snapshot.modified.tv_sec &&
         st.st_mtim.tv_nsec == snapshot.modified.tv_nsec;
}

}  // namespace notix
