#include "datetime/render.h"

#include <algorithm>

namespace notix {
namespace {

constexpr std::string_view kAmPmLetters = "ap";

std::string ReplaceAll(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

std::string FillField(std::string text, char letter, uint16_t value) {
  std::size_t start = text.find(letter);
  if (start == std::string::npos) return text;
  std::size_t end = start;
  while (end < text.size() && text[end] == letter) ++end;
  // Digits go in from the right; those that do not fit are dropped on the left.
  for (std::size_t pos = end; pos > start; --pos) {
    text[pos - 1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return text;
}

std::string RenderDate(std::string_view picture, uint16_t day, uint16_t month, uint16_t year,
                       char dateSeparator) {
  std::string text(picture);
  text = FillField(text, 'm', month);
  text = FillField(text, 'd', day);
  text = FillField(text, 'y', year);
  return ReplaceAll(text, '/', dateSeparator);
}

uint32_t SecondsOfDay(uint8_t hour, uint8_t minute, uint8_t second) {
  return ((hour % 24u) * 3600u + minute * 60u + second) % 86400u;
}

std::string RenderTime(std::string_view picture, uint32_t seconds, char timeSeparator) {
  std::string text(picture);
  uint32_t hour = seconds / 3600;
  uint32_t minute = (seconds - hour * 3600) / 60;
  // The am/pm letter goes in before the fields are filled, so that it is
  // never taken for a field.
  if (std::size_t t = text.find('t'); t != std::string::npos) {
    text[t] = kAmPmLetters[hour >= 12 ? 1 : 0];
    if (hour == 0) {
      hour = 12;
    } else if (hour > 12) {
      hour -= 12;
    }
  }
  text = FillField(text, 'h', static_cast<uint16_t>(hour));
  text = FillField(text, 'm', static_cast<uint16_t>(minute));
  return ReplaceAll(text, ':', timeSeparator);
}

}  // namespace notix
