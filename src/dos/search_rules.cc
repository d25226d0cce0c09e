#include "dos/search_rules.h"

#include <algorithm>

#include "codepage/cp437.h"
#include "dos/attributes_posix.h"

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

// A DOS name a DOS program could see: at most 12 characters, none of them
// below 33 and none of " * / : < > ? \ |.
bool IsDosVisibleName(std::string_view dosName) {
  if (dosName.empty() || dosName.size() > kDosNameMax) return false;
  for (char c : dosName) {
    if (static_cast<unsigned char>(c) < 33) return false;
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) return false;
  }
  return true;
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

NameSight SeeName(std::string_view hostName, uint8_t mask, NameEncoding encoding,
                  std::string& dosName) {
  if (IsDotEntry(hostName)) return NameSight::kPassed;
  // Hidden, whatever else its name is.
  if (hostName.starts_with('.') && (mask & kAttrHidden) == 0) return NameSight::kPassed;
  // A name too long in bytes is too long in characters: it is not decoded.
  const std::size_t longest =
      kDosNameMax * (encoding == NameEncoding::kUtf8 ? kUtf8BytesPerDosCharacter : 1);
  if (hostName.size() > longest || !DosTextOf(hostName, encoding, dosName) ||
      !IsDosVisibleName(dosName)) {
    return NameSight::kLeftOut;
  }
  return NameSight::kSeen;
}

FindRecord RecordOf(std::string_view hostName, const struct stat& own, const struct stat* followed,
                    std::optional<uint8_t> stored, NameEncoding encoding) {
  const struct stat& shown = followed != nullptr ? *followed : own;
  FindRecord record;
  record.Attr =
      IsDotEntry(hostName) ? kAttrDirectory : DeriveAttributes(hostName, own, followed, stored);
  record.PackedTimeDate = PackFatTimeDate(shown.st_mtim.tv_sec);
  record.Size = S_ISDIR(shown.st_mode) ? 0 : static_cast<uint64_t>(shown.st_size);
  DosTextOf(hostName, encoding, record.Name);
  record.HostName = std::string(hostName);
  return record;
}

}  // namespace notix
