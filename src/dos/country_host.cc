#include "dos/country_host.h"

#include <langinfo.h>
#include <locale.h>

#include <string>
#include <vector>

namespace notix {
namespace {

inline constexpr uint16_t kMonthDayYear = 0;
inline constexpr uint16_t kDayMonthYear = 1;
inline constexpr uint16_t kYearMonthDay = 2;
inline constexpr uint8_t kClock12 = 0;
inline constexpr uint8_t kClock24 = 1;

struct CountryRow {
  int Code;
  uint16_t DateFormat;
  char DateSeparator;
  char TimeSeparator;
  uint8_t Clock;
};

// The records of DOS's own country file for the codes it knows.
constexpr CountryRow kCountries[] = {
    {1, kMonthDayYear, '-', ':', kClock12},    // United States
    {2, kYearMonthDay, '-', ':', kClock24},    // Canada (French)
    {3, kDayMonthYear, '/', ':', kClock12},    // Latin America
    {7, kDayMonthYear, '.', ':', kClock24},    // Russia
    {31, kDayMonthYear, '-', ':', kClock24},   // Netherlands
    {32, kDayMonthYear, '/', ':', kClock24},   // Belgium
    {33, kDayMonthYear, '.', ':', kClock24},   // France
    {34, kDayMonthYear, '/', ':', kClock24},   // Spain
    {36, kYearMonthDay, '.', ':', kClock24},   // Hungary
    {39, kDayMonthYear, '/', '.', kClock24},   // Italy
    {41, kDayMonthYear, '.', ',', kClock24},   // Switzerland
    {42, kDayMonthYear, '-', ':', kClock24},   // Czech Republic
    {44, kDayMonthYear, '/', ':', kClock24},   // United Kingdom
    {45, kDayMonthYear, '-', '.', kClock24},   // Denmark
    {46, kYearMonthDay, '-', '.', kClock24},   // Sweden
    {47, kDayMonthYear, '.', ':', kClock24},   // Norway
    {48, kYearMonthDay, '-', ':', kClock24},   // Poland
    {49, kDayMonthYear, '.', ':', kClock24},   // Germany
    {61, kDayMonthYear, '-', ':', kClock12},   // Australia
    {81, kYearMonthDay, '-', ':', kClock24},   // Japan
    {82, kYearMonthDay, '.', ':', kClock24},   // Korea
    {86, kYearMonthDay, '.', ':', kClock12},   // China
    {351, kDayMonthYear, '-', ':', kClock24},  // Portugal
    {358, kDayMonthYear, '.', '.', kClock24},  // Finland
    {420, kDayMonthYear, '-', ':', kClock24},  // Czech Republic
    {972, kDayMonthYear, ' ', ':', kClock24},  // Israel
};

CountryInfo MakeCountryInfo(uint16_t dateFormat, char dateSeparator, char timeSeparator,
                            uint8_t clock) {
  CountryInfo info;
  info.DateFormat = dateFormat;
  info.DateSeparator[0] = dateSeparator;
  info.TimeSeparator[0] = timeSeparator;
  info.TimeFormat = clock;
  return info;
}

// The conversions that stand for several fields, and what they stand for.
struct Composite {
  char Letter;
  const char* Fields;
};
constexpr Composite kComposites[] = {
    {'D', "%m/%d/%y"}, {'F', "%Y-%m-%d"}, {'T', "%H:%M:%S"}, {'R', "%H:%M"}, {'r', "%I:%M:%S %p"},
};

std::string ExpandComposites(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char conversion = format[++i];
    const Composite* composite = nullptr;
    for (const Composite& each : kComposites) {
      if (each.Letter == conversion) composite = &each;
    }
    if (composite != nullptr) {
      out += composite->Fields;
    } else {
      out += '%';
      out += conversion;
    }
  }
  return out;
}

// A format read as its fields (the conversion letters, in order) and the
// literal text between the first field and the second.
struct FormatFields {
  std::string Letters;
  std::string BetweenFirstTwo;
};

FormatFields ReadFields(std::string_view format) {
  FormatFields fields;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      if (fields.Letters.size() == 1) fields.BetweenFirstTwo += format[i];
      continue;
    }
    // Flags, widths and the E and O modifiers of glibc and POSIX.
    while (i + 1 < format.size() &&
           std::string_view("-_0^#EO123456789").find(format[i + 1]) != std::string_view::npos) {
      ++i;
    }
    if (i + 1 >= format.size()) break;
    const char letter = format[++i];
    if (letter == '%') {
      if (fields.Letters.size() == 1) fields.BetweenFirstTwo += '%';
      continue;
    }
    fields.Letters += letter;
  }
  return fields;
}

// The first character of `between` when it is one printable ASCII byte
// (a blank included), else `fallback`.
char SeparatorFrom(std::string_view between, char fallback) {
  if (between.empty()) return fallback;
  const unsigned char first = static_cast<unsigned char>(between[0]);
  return first >= 0x20 && first < 0x7F ? static_cast<char>(first) : fallback;
}

uint16_t DateOrder(std::string_view letters) {
  const std::size_t day = letters.find_first_of("de");
  const std::size_t month = letters.find_first_of("mbBh");
  const std::size_t year = letters.find_first_of("yYCG");
  if (year != std::string_view::npos && year < day && year < month) return kYearMonthDay;
  if (day != std::string_view::npos && day < month) return kDayMonthYear;
  return kMonthDayYear;
}

bool UsesTwelveHourClock(std::string_view letters) {
  return letters.find('I') != std::string_view::npos;
}

}  // namespace

std::optional<CountryInfo> CountryForCode(std::string_view code) {
  if (code.empty()) return std::nullopt;
  const std::size_t firstSignificant = code.find_first_not_of('0');
  if (firstSignificant != std::string_view::npos && code.size() - firstSignificant > 9) {
    return std::nullopt;  // beyond every code, and beyond an int
  }
  int value = 0;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  for (const CountryRow& row : kCountries) {
    if (row.Code == value) {
      return MakeCountryInfo(row.DateFormat, row.DateSeparator, row.TimeSeparator, row.Clock);
    }
  }
  return std::nullopt;
}

CountryInfo CountryFromTimeFormats(std::string_view dateFormat, std::string_view timeFormat) {
  const FormatFields date = ReadFields(ExpandComposites(dateFormat));
  const FormatFields time = ReadFields(ExpandComposites(timeFormat));
  return MakeCountryInfo(DateOrder(date.Letters), SeparatorFrom(date.BetweenFirstTwo, '/'),
                         SeparatorFrom(time.BetweenFirstTwo, ':'),
                         UsesTwelveHourClock(time.Letters) ? kClock12 : kClock24);
}

CountryInfo CountryFromLocale(const char* localeName) {
  locale_t locale = newlocale(LC_TIME_MASK, localeName, locale_t{});
  if (locale == locale_t{}) locale = newlocale(LC_TIME_MASK, "C", locale_t{});
  if (locale == locale_t{}) return CountryFromTimeFormats("%m/%d/%y", "%H:%M:%S");
  // nl_langinfo_l hands out text owned by the locale: copy it before freeing.
  const std::string dateFormat = nl_langinfo_l(D_FMT, locale);
  const std::string timeFormat = nl_langinfo_l(T_FMT, locale);
  freelocale(locale);
  return CountryFromTimeFormats(dateFormat, timeFormat);
}

}  // namespace notix
