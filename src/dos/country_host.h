#pragma once
// Where the country record comes from on the host: the DOS country records
// built in (chosen by a code as in COUNTRY=nnn of config.sys), or the
// locale's LC_TIME conventions.

#include <optional>
#include <string_view>

#include "dos/dos.h"

namespace notix {

// The built-in record for a DOS country code written in decimal digits,
// leading zeros allowed ("049"); nothing for an unknown code or a text that
// is no number.
std::optional<CountryInfo> CountryForCode(std::string_view code);

// The record that a locale's date and time formats (nl_langinfo D_FMT and
// T_FMT) describe: the order of day, month and year and the date separator
// from `dateFormat`, the time separator and the clock from `timeFormat`.
CountryInfo CountryFromTimeFormats(std::string_view dateFormat, std::string_view timeFormat);

// The record for the LC_TIME category of the locale named `localeName`;
// "" takes it from the environment (LC_ALL, LC_TIME, LANG) as
// setlocale(LC_TIME, "") would. A locale that is not installed counts as
// the C locale. The process's global locale is neither read nor changed.
CountryInfo CountryFromLocale(const char* localeName);

}  // namespace notix
