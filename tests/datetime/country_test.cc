// The date and time pictures from the country record and the clock switch.

#include "datetime/country.h"

#include <gtest/gtest.h>

#include "support/dos_double.h"
#include "support/dos_fixture.h"

namespace notix {
namespace {

// Sets only the date order code, the first byte of each separator and the time format (1 for a
// 24-hour clock, 0 for 12-hour); every other field keeps CountryInfo's defaults.
CountryInfo Country(uint16_t dateFormat, char dateSep, char timeSep, bool clock24) {
  CountryInfo info;
  info.DateFormat = dateFormat;
  info.DateSeparator[0] = dateSep;
  info.TimeSeparator[0] = timeSep;
  info.TimeFormat = clock24 ? 1 : 0;
  return info;
}

// Base classes are built before members, so DosFixture's `dos` already exists when `faked` wraps
// it. The wrapper lets a test replace the country answer, set the major version or make the query
// fail.
class CountryTest : public testing::Test, public DosFixture {
 protected:
  CountryTest() : faked(*dos) {}
  DosDouble faked;
};

// Codes 0, 1 and 2 select month, day and year order. Code 3 and the unknown 77 fall back to month
// first. The mask always uses '/', and the record's '.' goes into settings on its own.
TEST_F(CountryTest, DateMaskByDateFormatCode) {
  const struct {
    uint16_t code;
    const char* mask;
  } cases[] = {
      {0, "mm/dd/yy"}, {1, "dd/mm/yy"}, {2, "yy/mm/dd"}, {3, "mm/dd/yy"}, {77, "mm/dd/yy"}};
  for (const auto& c : cases) {
    faked.SetCountry(Country(c.code, '.', ':', true));
    DateTimeSettings settings;
    EXPECT_EQ(BuildDateMask(faked, settings), c.mask) << c.code;
    EXPECT_EQ(settings.DateSeparator, '.');
  }
}

// Under version 2 the date order still follows the record, but both separators stay at '/' and
// ':', and no 't' appears although the record says 12-hour. A failed query leaves no date mask.
TEST_F(CountryTest, FailedQueryAndVersion2KeepTheSeparators) {
  DateTimeSettings settings;
  faked.SetCountry(Country(1, '.', '.', false));
  faked.SetMajorVersion(2);
  EXPECT_EQ(BuildDateMask(faked, settings), "dd/mm/yy");
  EXPECT_EQ(settings.DateSeparator, '/');
  BuildTimeMask(faked, settings);
  EXPECT_EQ(settings.TimeMask, "hh:mm");  // DOS 2 counts as a 24-hour clock
  EXPECT_EQ(settings.TimeSeparator, ':');

  DateTimeSettings failed;
  faked.FailCountryQuery();
  EXPECT_EQ(BuildDateMask(faked, failed), "");
  EXPECT_EQ(failed.DateSeparator, '/');
}

TEST_F(CountryTest, TimeMaskByClockAndTimeChoice) {
  enum class Clock { k24, k12, kVersion2, kFails };
  const struct {
    Clock clock;
    const char* byCountry;
    const char* forced24;
    const char* forced12;
  } cases[] = {
      {Clock::k24, "hh:mm", "hh:mm", "hh:mmt"},
      {Clock::k12, "hh:mmt", "hh:mm", "hh:mmt"},
      {Clock::kVersion2, "hh:mm", "hh:mm", "hh:mmt"},
      {Clock::kFails, "", "", "t"},
  };
  for (const auto& c : cases) {
    const uint8_t choices[] = {kTimeByCountry, kTime24Hour, kTime12Hour};
    const char* expected[] = {c.byCountry, c.forced24, c.forced12};
    for (int i = 0; i < 3; ++i) {
      // A fresh double for each choice, so no failure or version set in one run carries into the
      // next.
      DosDouble country(*dos);
      country.SetCountry(Country(0, '-', '.', c.clock == Clock::k24));
      if (c.clock == Clock::kVersion2) country.SetMajorVersion(2);
      if (c.clock == Clock::kFails) country.FailCountryQuery();
      DateTimeSettings settings;
      settings.TimeChoice = choices[i];
      BuildTimeMask(country, settings);
      EXPECT_EQ(settings.TimeMask, expected[i]) << static_cast<int>(c.clock) << " choice " << i;
      // The record's '.' is taken only when the query succeeds on a version above 2.
      bool separatorTaken = c.clock == Clock::k24 || c.clock == Clock::k12;
      EXPECT_EQ(settings.TimeSeparator, separatorTaken ? '.' : ':');
    }
  }
}

// With the country query failing there is no date mask. Under the country choice the 14:05 file
// shows seven blanks. A forced 12-hour clock shows only the 'p' of the afternoon file.
TEST_F(CountryTest, ListingColumnsWhenTheCountryIsUnknown) {
  tree.File("WORK/am.txt", "");
  tree.Touch("WORK/am.txt", 1993, 12, 31, 9, 30);
  tree.File("WORK/pm.txt", "");
  tree.Touch("WORK/pm.txt", 1993, 12, 31, 14, 5);
  DosDouble unknown(*dos);
  unknown.FailCountryQuery();
  for (const auto& [choice, amTime, pmTime] : {std::tuple{kTimeByCountry, "       ", "       "},
                                               std::tuple{kTime12Hour, "       ", "      p"}}) {
    DateTimeSettings settings;
    settings.TimeChoice = choice;
    BuildTimeMask(unknown, settings);
    Catalogue catalogue;
    BuildCatalogue(unknown, "c:\\work\\*.*", "*.txt", "c:\\work\\DESCRIPT.ION", settings,
                   catalogue);
    // Rows are numbered from 1.
    ASSERT_EQ(catalogue.Rows.Count(), 2);
    // Name and size 0, then ten blanks where the date would go, the seven-character time field and
    // a trailing space.
    EXPECT_EQ(catalogue.Rows[1].Line,
              std::string("am.txt              0") + std::string(10, ' ') + amTime + " ");
    EXPECT_EQ(catalogue.Rows[2].Line,
              std::string("pm.txt              0") + std::string(10, ' ') + pmTime + " ");
  }
}

}  // namespace
}  // namespace notix
