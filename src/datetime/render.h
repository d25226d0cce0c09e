#pragma once
// Dates and times of directory entries rendered through the pictures.

#include <cstdint>
#include <string>
#include <string_view>

namespace notix {

// Fills the first run of `letter` in `text` with the last digits of `value`,
// zero-filled on the left; a text without the letter stays unchanged.
std::string FillField(std::string text, char letter, uint16_t value);

// The date picture filled with month, day and year (in full, 1980...),
// "/" replaced by `dateSeparator`.
std::string RenderDate(std::string_view picture, uint16_t day, uint16_t month, uint16_t year,
                       char dateSeparator);

// ((hour mod 24) x 3600 + minute x 60 + second) mod 86400.
uint32_t SecondsOfDay(uint8_t hour, uint8_t minute, uint8_t second);

// The time picture filled from the seconds of the day; a "t" becomes the
// am/pm letter and brings the hour to the 12-hour clock; ":" replaced by
// `timeSeparator`.
std::string RenderTime(std::string_view picture, uint32_t seconds, char timeSeparator);

}  // namespace notix
