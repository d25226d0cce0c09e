/*
 * Builds the pieces of one directory listing row and joins them. SizeText and
 * ShownName/NameColumns give the size and name columns. FormatListingFields unpacks the entry's
 * packed time-date word and renders the date and time with the country settings into right-aligned
 * fields. ListingLine then appends the name columns, those fields and a closing blank.
 */
#include "catalogue/listing_line.h"

#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "datetime/render.h"

namespace notix {
namespace {

constexpr uint64_t kLargestPlainSize = 999'999'999;  // nine digits

struct Stamp {
  uint16_t Year, Month, Day;
  uint8_t Hour, Minute, Second;
};

// The high 16 bits are the date (years since 1980 in bits 9-15, month 5-8, day 0-4) and the low 16
// the time (hour 11-15, minute 5-10, halved seconds 0-4). For example, time 0x6C2F gives 13:33:30.
Stamp Unpack(uint32_t packedTimeDate) {
  uint16_t time = static_cast<uint16_t>(packedTimeDate & 0xFFFF);
  uint16_t date = static_cast<uint16_t>(packedTimeDate >> 16);
  return Stamp{.Year = static_cast<uint16_t>(1980 + (date >> 9)),
               .Month = static_cast<uint16_t>((date >> 5) & 0x0F),
               .Day = static_cast<uint16_t>(date & 0x1F),
               .Hour = static_cast<uint8_t>(time >> 11),
               .Minute = static_cast<uint8_t>((time >> 5) & 0x3F),
               .Second = static_cast<uint8_t>((time & 0x1F) * 2)};
}

}  // namespace

std::string SizeText(uint64_t size) {
  if (size <= kLargestPlainSize) return std::to_string(size);
  // Eight digits and the unit letter fill the nine columns.
  static constexpr char kUnits[] = {'K', 'M', 'G', 'T', 'P', 'E'};
  uint64_t scaled = size;
  for (char unit : kUnits) {
    // Each step divides by 1024 rounding up. For example, 1,000,000,000 becomes 976,563 (976,562.5
    // rounded up), which fits, so the result is "976563K".
    scaled = scaled / 1024 + (scaled % 1024 != 0 ? 1 : 0);
    if (scaled <= 99'999'999) return std::to_string(scaled) + unit;
  }
  return std::to_string(scaled) + 'E';
}

std::string ShownName(std::string_view name, bool isDir, bool longName) {
  // Only a file with a short name is lowered; directories and long names keep their case.
  if (isDir || longName) return std::string(name);
  return LowerCaseMap(name);
}

std::string NameColumns(std::string_view shown, std::size_t width) {
  if (Columns(shown) <= width) return PadRight(shown, width);
  // A wide character that would cross into the mark's cell leaves a blank.
  return PadRight(Cut(shown, width - 1), width - 1) + std::string(kMoreOnTheRightText);
}

ListingFields FormatListingFields(const FindRecord& entry, Dos& dos, DateTimeSettings& settings) {
  Stamp stamp = Unpack(entry.PackedTimeDate);
  std::string time =
      Cut(RenderTime(settings.TimeMask, SecondsOfDay(stamp.Hour, stamp.Minute, stamp.Second),
                     settings.TimeSeparator),
          10);
  // A 12-hour a.m. time ends in a blank, a p.m. time in "p".
  if (!time.empty() && time.back() == 'a') time.back() = ' ';
  std::string dateMask = BuildDateMask(dos, settings);
  // "<DIR>    " is nine characters, as wide as the right-aligned size, so the date and time
  // columns stay in place.
  return ListingFields{
      .Size = IsPlainDirectory(entry.Attr) ? "<DIR>    " : RightAlign(SizeText(entry.Size), 9),
      .Date = RightAlign(
          RenderDate(dateMask, stamp.Day, stamp.Month, stamp.Year, settings.DateSeparator), 10),
      .Time = RightAlign(time, 7)};
}

std::string ListingLine(std::string_view nameColumns, const ListingFields& fields) {
  std::string line;
  line.reserve(nameColumns.size() + kListingWidth);
  line.append(nameColumns);
  line += fields.Size;
  line += fields.Date;
  line += fields.Time;
  line += ' ';
  return line;
}

}  // namespace notix
