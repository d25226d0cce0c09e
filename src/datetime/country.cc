#include "datetime/country.h"

namespace notix {

CountryAnswer QueryCountry(Dos& dos) {
  CountryAnswer answer;
  answer.isVersion2 = dos.MajorVersion() == 2;
  answer.ok = dos.QueryCountry(answer.record);
  return answer;
}

std::string BuildDateMask(Dos& dos, DateTimeSettings& settings) {
  CountryAnswer answer = QueryCountry(dos);
  if (!answer.ok) return {};
  static constexpr const char* kPictures[] = {"mm/dd/yy", "dd/mm/yy", "yy/mm/dd"};
  uint16_t code = answer.record.dateFormat > 2 ? 0 : answer.record.dateFormat;
  if (!answer.isVersion2) settings.DateSeparator = answer.record.dateSeparator[0];
  return kPictures[code];
}

void BuildTimeMask(Dos& dos, DateTimeSettings& settings) {
  std::string picture;
  CountryAnswer answer = QueryCountry(dos);
  if (answer.ok) {
    picture = "hh:mm";
    // DOS 2 has no clock field: its clock counts as 24-hour.
    if (!answer.isVersion2) {
      settings.TimeSeparator = answer.record.timeSeparator[0];
      if ((answer.record.timeFormat & 1) == 0) picture += 't';
    }
  }
  bool endsInT = !picture.empty() && picture.back() == 't';
  if (settings.TimeChoice == kTime12Hour && !endsInT) picture += 't';
  if (settings.TimeChoice == kTime24Hour && endsInT) picture.pop_back();
  settings.TimeMask = picture;
}

}  // namespace notix
