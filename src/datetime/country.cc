/*
 * QueryCountry reads the DOS major version and the current country record, and each mask builder
 * runs its own query. The builders turn that record into date and time pictures and write the
 * separators into the settings. On DOS 2 only the date order is used, and the separators keep
 * their earlier values.
 */
#include "datetime/country.h"

namespace notix {

CountryAnswer QueryCountry(Dos& dos) {
  CountryAnswer answer;
  answer.IsVersion2 = dos.MajorVersion() == 2;
  answer.Ok = dos.QueryCountry(answer.Record);
  return answer;
}

std::string BuildDateMask(Dos& dos, DateTimeSettings& settings) {
  CountryAnswer answer = QueryCountry(dos);
  if (!answer.Ok) return {};
  static constexpr const char* kPictures[] = {"mm/dd/yy", "dd/mm/yy", "yy/mm/dd"};
  // A date format code above 2 falls back to month-day-year, at index 0.
  uint16_t code = answer.Record.DateFormat > 2 ? 0 : answer.Record.DateFormat;
  if (!answer.IsVersion2) settings.DateSeparator = answer.Record.DateSeparator[0];
  return kPictures[code];
}

void BuildTimeMask(Dos& dos, DateTimeSettings& settings) {
  std::string picture;
  CountryAnswer answer = QueryCountry(dos);
  if (answer.Ok) {
    picture = "hh:mm";
    // DOS 2 has no clock field: its clock counts as 24-hour.
    if (!answer.IsVersion2) {
      settings.TimeSeparator = answer.Record.TimeSeparator[0];
      if ((answer.Record.TimeFormat & 1) == 0) picture += 't';
    }
  }
  bool endsInT = !picture.empty() && picture.back() == 't';
  // The clock switch wins over the country. For example, /12 after a failed query gives "t" alone,
  // and /24 turns "hh:mmt" back into "hh:mm".
  if (settings.TimeChoice == kTime12Hour && !endsInT) picture += 't';
  if (settings.TimeChoice == kTime24Hour && endsInT) picture.pop_back();
  settings.TimeMask = picture;
}

}  // namespace notix
