/*
 * Checks the picture renderers. RenderTime fills a time picture from seconds since midnight, using
 * 't' as a one-letter a/p marker and the given separator in place of ':'. RenderDate fills dd, mm
 * and yy from the last digits of each number. FillField zero-pads the first run of a letter.
 */
#include "datetime/render.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

// One time of day, with the pictures it must give on a 12-hour and on a 24-hour clock.
struct TimeCase {
  uint8_t hour, minute, second;
  const char* twelveHour;
  const char* twentyFourHour;
};

TEST(RenderTimeTest, TwelveAndTwentyFourHourClocks) {
  const TimeCase cases[] = {
      {0, 10, 0, "12:10a", "00:10"},   {9, 30, 0, "09:30a", "09:30"},
      {11, 59, 0, "11:59a", "11:59"},  {12, 0, 0, "12:00p", "12:00"},
      {14, 5, 0, "02:05p", "14:05"},   {23, 59, 0, "11:59p", "23:59"},
      {25, 7, 0, "01:07a", "01:07"},    // hour 25 counts from 0 again
      {10, 60, 0, "11:00a", "11:00"},   // minute 60 carries
      {23, 59, 62, "12:00a", "00:00"},  // past the end of the day wraps
  };
  // SecondsOfDay checks no ranges, so the renderers reduce the total themselves: hour 25 gives
  // 01:07, and 23:59:62 is 86402 seconds, which wraps to 00:00. Hour 0 shows as 12 on the 12-hour
  // clock.
  for (const TimeCase& c : cases) {
    uint32_t seconds = SecondsOfDay(c.hour, c.minute, c.second);
    EXPECT_EQ(RenderTime("hh:mmt", seconds, ':'), c.twelveHour)
        << int(c.hour) << ":" << int(c.minute);
    EXPECT_EQ(RenderTime("hh:mm", seconds, ':'), c.twentyFourHour)
        << int(c.hour) << ":" << int(c.minute);
  }
}

TEST(RenderTimeTest, PictureEdgeCasesAndSeparator) {
  EXPECT_EQ(RenderTime("", SecondsOfDay(14, 5, 0), ':'), "");
  EXPECT_EQ(RenderTime("t", SecondsOfDay(11, 59, 58), ':'), "a");
  EXPECT_EQ(RenderTime("t", SecondsOfDay(12, 0, 0), ':'), "p");
  EXPECT_EQ(RenderTime("hh:mm", SecondsOfDay(14, 5, 0), '.'), "14.05");
}

TEST(RenderDateTest, FieldsKeepTheirLastDigits) {
  EXPECT_EQ(RenderDate("mm/dd/yy", 31, 12, 1993, '/'), "12/31/93");
  EXPECT_EQ(RenderDate("dd/mm/yy", 31, 12, 1993, '.'), "31.12.93");
  EXPECT_EQ(RenderDate("yy/mm/dd", 31, 12, 1993, '-'), "93-12-31");
  EXPECT_EQ(RenderDate("mm/dd/yy", 5, 1, 2000, '/'), "01/05/00");
  // Day 0 and month 13 are shown as given, and year 2107 keeps only its last two digits, 07.
  EXPECT_EQ(RenderDate("mm/dd/yy", 0, 13, 1980 + 127, '/'), "13/00/07");  // no calendar test
  EXPECT_EQ(RenderDate("", 31, 12, 1993, '/'), "");
}

TEST(FillFieldTest, FillsOnlyTheFirstRun) {
  EXPECT_EQ(FillField("mm:mm", 'm', 7), "07:mm");
  EXPECT_EQ(FillField("xyz", 'm', 7), "xyz");
  // The value is padded with zeros to the length of the run: 93 in "yyyy" becomes 0093.
  EXPECT_EQ(FillField("yyyy", 'y', 93), "0093");
}

}  // namespace
}  // namespace notix
