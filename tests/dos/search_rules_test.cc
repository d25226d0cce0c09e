/*
 * Checks the pieces a directory scan is built from. These are which host names a search with a
 * given attribute mask sees, how search patterns match names, how a FindRecord's attribute byte
 * and size come from an entry's own status, the status it leads to and any stored attributes, and
 * how host times pack into the FAT time/date word.
 */
#include "dos/search_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace notix {
namespace {

// Without kAttrHidden in the mask, a name starting with a dot comes back kHidden instead of kSeen.
constexpr uint8_t kListMask = kAttrDirectory | kAttrArchive;  // what the listing asks for
constexpr uint8_t kAllMask = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

TEST(SeeNameTest, OnlyTheDirectorysOwnDotsAndHiddenNamesArePassedOver) {
  // "." and ".." are passed over even when every attribute is asked for, while names no short DOS
  // name could hold, or that are not valid UTF-8, are still seen.
  const struct {
    std::string hostName;
    uint8_t mask;
    NameSight sight;
  } cases[] = {
      {".", kAllMask, NameSight::kPassed},
      {"..", kAllMask, NameSight::kPassed},
      {".profile", kListMask, NameSight::kHidden},
      {".profile", kAllMask, NameSight::kSeen},
      {"thirteen.char", kListMask, NameSight::kSeen},
      {"with blank", kListMask, NameSight::kSeen},
      {"a|b", kListMask, NameSight::kSeen},
      {"bad\xFF.txt", kListMask, NameSight::kSeen},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", kListMask, NameSight::kSeen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SeeName(c.hostName, c.mask), c.sight) << testing::PrintToString(c.hostName);
  }
}

TEST(MatchesSearchNameTest, WildcardsOverTheWholeNameInAnyCase) {
  // "?" takes exactly one character, so "?.txt" misses "ab.txt"; "*" reaches over dots, yet the
  // pattern must cover the whole name, so "*.conf" fails on "ld.so.conf.d".
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},           {"*", ".profile", true},
      {"A.TXT", "a.txt", true},          {"*.TXT", "ld.so.txt", true},
      {"?.txt", "ab.txt", false},        {"CAF\xC3\x89*", "caf\xC3\xA9.txt", true},
      {"*.conf", "ld.so.conf.d", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesSearchName(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

struct stat StatusOf(mode_t mode, off_t size) {
  // Only the mode, size and modification seconds are set; every other status field stays zero.
  struct stat st {};
  st.st_mode = mode;
  st.st_size = size;
  st.st_mtim.tv_sec = 951831931;  // 2000-02-29 13:45:31 UTC
  return st;
}

TEST(RecordOfTest, TheRecordOfAnEntryFromItsStatus) {
  const struct stat file = StatusOf(S_IFREG | 0644, 5);
  const struct stat locked = StatusOf(S_IFREG | 0444, 5);
  const struct stat dir = StatusOf(S_IFDIR | 0555, 4096);
  const struct stat link = StatusOf(S_IFLNK | 0777, 7);
  // As the cases show, a file gets 0x20, mode 0444 adds 0x01, and a directory gets 0x10 with size
  // 0. A link takes what it leads to, while one leading nowhere gets 0x04 and keeps its own size.
  // A stored byte replaces the derived one, except that ".." still gets only 0x10.
  const struct {
    const char* hostName;
    const struct stat& own;
    const struct stat* followed;
    std::optional<uint8_t> stored;
    uint8_t attr;
    uint64_t size;
  } cases[] = {
      {"a.txt", file, &file, std::nullopt, 0x20, 5},
      {"a.txt", file, &file, uint8_t{0x02}, 0x02, 5},  // stored: hidden, no longer archive
      {"locked", locked, &locked, std::nullopt, 0x21, 5},
      {"Sub", dir, &dir, std::nullopt, 0x11, 0},
      {"link", link, &file, std::nullopt, 0x20, 5},  // what the link leads to
      {"dead", link, nullptr, std::nullopt, 0x04, 7},
      {".", dir, &dir, std::nullopt, 0x10, 0},  // a directory and nothing else
      {"..", dir, &dir, uint8_t{0x06}, 0x10, 0},
  };
  for (const auto& c : cases) {
    const FindRecord record =
        RecordOf(c.hostName, c.own, c.followed, c.stored, NameEncoding::kBytes);
    EXPECT_EQ(record.Attr, c.attr) << c.hostName;
    EXPECT_EQ(record.Size, c.size) << c.hostName;
    EXPECT_EQ(record.Name, c.hostName);
    EXPECT_EQ(record.HostName, c.hostName);
  }
  // Even with UTF-8 names the record keeps the host bytes as both its Name and HostName.
  const FindRecord utf8 = RecordOf("caf\xC3\xA9", file, &file, std::nullopt, NameEncoding::kUtf8);
  EXPECT_EQ(utf8.Name, "caf\xC3\xA9");
  EXPECT_EQ(utf8.HostName, "caf\xC3\xA9");
}

TEST(PackFatTimeDateTest, PacksLocalTimeAndClampsToTheFatRange) {
  // PackFatTimeDate works in local time, so TZ is pinned to UTC and restored afterwards, with
  // tzset after each change so it takes effect.
  const char* saved = std::getenv("TZ");
  const std::string savedTz = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  // Worked case for 951831931: the date half 0x285D is (20<<9)|(2<<5)|29, years counted from 1980,
  // and the time half 0x6DAF is (13<<11)|(45<<5)|15, the 31 seconds halved. The floor 0x00210000
  // is month 1, day 1 of year 0 at 00:00:00.
  const struct {
    time_t when;
    uint32_t packed;
  } cases[] = {
      {-1, 0x00210000},           // before 1970: the earliest FAT moment
      {315532799, 0x00210000},    // 1979-12-31 23:59:59
      {315532800, 0x00210000},    // 1980-01-01 00:00:00
      {951831931, 0x285D6DAFu},   // 2000-02-29 13:45:31: seconds halved
      {4354819199, 0xFF9FBF7Du},  // 2107-12-31 23:59:59 packs as :58
      {4354819200, 0xFF9FBF7Du},  // 2108 and later: the latest
      {253402300799, 0xFF9FBF7Du},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackFatTimeDate(c.when), c.packed) << c.when;
  }
  // With CET-1, the instant 315529200 is local midnight on the first FAT day, so it packs to
  // exactly the earliest value.
  setenv("TZ", "CET-1", 1);  // one hour east: local midnight is 23:00 UTC
  tzset();
  EXPECT_EQ(PackFatTimeDate(315529200), 0x00210000u);
  if (saved) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace notix
