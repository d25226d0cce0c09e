#pragma once
// The country conventions DOS reports, and the date and time pictures made
// from them and from the clock switch of the command line.

#include <cstdint>
#include <string>

#include "dos/dos.h"

namespace notix {

// The clock switch: follow the country, or force a 24- or 12-hour clock.
inline constexpr uint8_t kTimeByCountry = 0;
inline constexpr uint8_t kTime24Hour = 1;  // "/24"
inline constexpr uint8_t kTime12Hour = 2;  // "/12"

// The separators and the time picture, settled for the whole run.
struct DateTimeSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string TimeMask;  // "hh:mm", "hh:mm" + "t", "t" or empty
  uint8_t TimeChoice = kTimeByCountry;
};

struct CountryAnswer {
  bool Ok = false;          // the country is known
  bool IsVersion2 = false;  // DOS major version 2: only the date order is valid
  CountryInfo Record;
};

// Asks for the DOS version, then for the current country's record.
CountryAnswer QueryCountry(Dos& dos);

// The date picture for the country ("mm/dd/yy", "dd/mm/yy", "yy/mm/dd", or
// empty when the query fails); sets DateSeparator on the way.
std::string BuildDateMask(Dos& dos, DateTimeSettings& settings);

// Settles TimeMask and TimeSeparator from the country and TimeChoice.
void BuildTimeMask(Dos& dos, DateTimeSettings& settings);

}  // namespace notix
