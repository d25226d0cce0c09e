/*
 * Holds the rules a directory search applies to host entries. These cover packing a modification
 * time into a FAT date and time word, testing attributes against a search mask, and matching
 * names. They also decide whether an entry is passed, hidden or seen, and build its FindRecord.
 */
#include "dos/search_rules.h"

#include <algorithm>

#include "codepage/case_folding.h"
#include "dos/attributes_posix.h"

namespace notix {
namespace {

constexpr int kFatFirstYear = 1980;
constexpr int kFatLastYear = 2107;

// The date fills the high 16 bits, with the year from 1980 in 7 bits, the month in 4 and the day
// in 5. The time fills the low 16 bits, with the hour in 5, the minute in 6 and half the seconds
// in 5. For example, 2024-03-15 10:30:44 packs as date 0x586F and time 0x53D6.
uint32_t PackFields(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - kFatFirstYear) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

// The bounds that times outside the years FAT can hold are clamped to.
const uint32_t kEarliestPacked = PackFields(kFatFirstYear, 1, 1, 0, 0, 0);
const uint32_t kLatestPacked = PackFields(kFatLastYear, 12, 31, 23, 59, 58);

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

uint32_t PackFatTimeDate(time_t when) {
  struct tm local;
  // If localtime_r fails, a negative time clamps to the earliest value and any other time to the
  // latest.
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
  // The hidden, system, directory and volume bits exclude an entry unless the mask has them too. A
  // hidden directory therefore needs both bits in the mask.
  return (attr & kExcluding & ~mask) == 0;
}

bool MatchesSearchName(std::string_view pattern, std::string_view name) {
  return pattern == "*.*" || pattern == "*" || MatchesFolded(name, pattern);
}

NameSight SeeName(std::string_view hostName, uint8_t mask) {
  if (IsDotEntry(hostName)) return NameSight::kPassed;
  // A name starting with a dot counts as hidden unless the mask asks for hidden entries. "." and
  // ".." are passed whatever the mask.
  if (hostName.starts_with('.') && (mask & kAttrHidden) == 0) return NameSight::kHidden;
  return NameSight::kSeen;
}

FindRecord RecordOf(std::string_view hostName, const struct stat& own, const struct stat* followed,
                    std::optional<uint8_t> stored, NameEncoding encoding) {
  // The time, size and directory test come from the link's target when one was followed, and from
  // the entry itself otherwise.
  const struct stat& shown = followed != nullptr ? *followed : own;
  FindRecord record;
  record.Attr =
      IsDotEntry(hostName) ? kAttrDirectory : DeriveAttributes(hostName, own, followed, stored);
  record.PackedTimeDate = PackFatTimeDate(shown.st_mtim.tv_sec);
  record.Size = S_ISDIR(shown.st_mode) ? 0 : static_cast<uint64_t>(shown.st_size);
  record.Name = NameText(hostName, encoding);
  record.HostName = std::string(hostName);
  return record;
}

}  // namespace notix
