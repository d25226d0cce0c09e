/*
 * Tests three sources of a country record. CountryForCode looks a dialing code up among built-in
 * records, CountryFromTimeFormats reads date order, separators and clock from strftime formats,
 * and CountryFromLocale reads them from a named locale. Describe flattens each record to one
 * string for comparison.
 */
#include "dos/country_host.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

namespace notix {
namespace {

// "1 . : 24" for a record: date format, separators, clock.
std::string Describe(const CountryInfo& info) {
  // Each separator is an array appended as a C string, so it must end at its second byte; the
  // first loop checks that. Bit 0 of TimeFormat chooses 24 or 12.
  return std::to_string(info.DateFormat) + " " + info.DateSeparator + " " + info.TimeSeparator +
         " " + ((info.TimeFormat & 1) ? "24" : "12");
}

TEST(CountryForCodeTest, AnswersFromTheBuiltInRecords) {
  const struct {
    const char* code;
    const char* record;
  } cases[] = {
      {"1", "0 - : 12"},          {"001", "0 - : 12"}, {"049", "1 . : 24"}, {"39", "1 / . 24"},
      {"41", "1 . , 24"},         {"46", "2 - . 24"},  {"86", "2 . : 12"},  {"358", "1 . . 24"},
      {"0000000049", "1 . : 24"}, {"972", "1   : 24"},  // Israel separates the date with a blank
  };
  for (const auto& c : cases) {
    const std::optional<CountryInfo> info = CountryForCode(c.code);
    ASSERT_TRUE(info.has_value()) << c.code;
    EXPECT_EQ(Describe(*info), c.record) << c.code;
    EXPECT_EQ(info->DateSeparator[1], '\0');
    EXPECT_EQ(info->TimeSeparator[1], '\0');
  }
  // Leading zeros are accepted, but signs, trailing letters and the empty string are not.
  // 4294967345 is 2^32 + 49, and it must not wrap around to Germany.
  for (const char* unknown : {"0", "999", "", "49a", "-49", "+49", "4294967345"}) {
    EXPECT_FALSE(CountryForCode(unknown).has_value()) << unknown;
  }
}

// Order comes from the first field and each separator from the first character after it. When
// nothing stands between the fields, the defaults '/' and ':' apply. The cases with %r, %D/%I/%p
// give a 12-hour clock.
TEST(CountryFromTimeFormatsTest, ReadsOrderSeparatorsAndClock) {
  const struct {
    const char* dateFormat;
    const char* timeFormat;
    const char* record;
  } cases[] = {
      {"%m/%d/%y", "%H:%M:%S", "0 / : 24"},  // C and POSIX
      {"%m/%d/%Y", "%r", "0 / : 12"},        // en_US
      {"%D", "%I:%M:%S %p", "0 / : 12"},
      {"%d.%m.%Y", "%T", "1 . : 24"},  // de_DE
      {"%d/%m/%y", "%H.%M.%S", "1 / . 24"},
      {"%F", "%R", "2 - : 24"},
      {"%Y. %m. %d.", "%H:%M:%S", "2 . : 24"},  // hu_HU: the first character counts
      {"%-d.%-m.%Y", "%OH:%OM", "1 . : 24"},    // flags and modifiers
      {"%e %B %Y", "%H:%M", "1   : 24"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M", "2 / : 24"},  // ja_JP
      {"%Y%m%d", "%H%M", "2 / : 24"},  // nothing between: the defaults
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(CountryFromTimeFormats(c.dateFormat, c.timeFormat)), c.record)
        << c.dateFormat << " / " << c.timeFormat;
  }
}

TEST(CountryFromLocaleTest, CAndPosixAndMissingLocalesGiveTheCRecord) {
  // A locale that is not installed gives the same C record as C and POSIX.
  for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8"}) {
    EXPECT_EQ(Describe(CountryFromLocale(name)), "0 / : 24") << name;
  }
}

TEST(CountryFromLocaleTest, UnitedStatesEnglishHasATwelveHourClock) {
  // Probes whether the locale is installed, skips the test if not, and frees the probe.
  locale_t probe = newlocale(LC_TIME_MASK, "en_US.UTF-8", locale_t{});
  if (probe == locale_t{}) GTEST_SKIP() << "en_US.UTF-8 is not installed";
  freelocale(probe);
  EXPECT_EQ(Describe(CountryFromLocale("en_US.UTF-8")), "0 / : 12");
}

}  // namespace
}  // namespace notix
