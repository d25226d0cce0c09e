/*
 * Applies the code page 437 lower-case rule to UTF-8 text, to code page 437 bytes and to raw
 * bytes. For UTF-8, the accented pairs are derived once from kCp437LowerCase and turned into code
 * points, so LowerCaseChar lowers exactly what Cp437LowerCase lowers.
 */
#include "codepage/lower_case.h"

#include <array>
#include <utility>

#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

using CasePair = std::pair<char32_t, char32_t>;
// Matches the eight pairs the table holds above 0x7F; pairs.at throws if the table ever holds
// more.
constexpr std::size_t kAccentedCapitals = 8;

// The accented capitals of code page 437 and their partners, as code
// points, taken from the code page's own rule so that the two never part.
std::array<CasePair, kAccentedCapitals> AccentedPairs() {
  std::array<CasePair, kAccentedCapitals> pairs{};
  std::size_t count = 0;
  // Only the upper half is scanned, because LowerCaseMap handles A-Z in its ASCII runs.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char c = static_cast<char>(byte);
    if (Cp437LowerCase(c) == c) continue;
    pairs.at(count++) = {Cp437ToUnicode(static_cast<uint8_t>(byte)),
                         Cp437ToUnicode(static_cast<uint8_t>(Cp437LowerCase(c)))};
  }
  return pairs;
}

char32_t LowerCaseChar(char32_t cp) {
  // Built on the first call.
  static const std::array<CasePair, kAccentedCapitals> kPairs = AccentedPairs();
  for (const auto& [capital, small] : kPairs) {
    if (capital == cp) return small;
  }
  return cp;
}

}  // namespace

std::string LowerCaseMap(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const char c = utf8.front();
    if (const std::size_t ascii = AsciiPrefix(utf8)) {  // most of any name
      const std::size_t from = out.size();
      out.append(utf8.substr(0, ascii));
      LowerAsciiFrom(out, from);
      utf8.remove_prefix(ascii);
      continue;
    }
    const Utf8Char ch = DecodeUtf8(utf8);
    // A byte that is no valid UTF-8 is copied unchanged, one byte at a time.
    if (ch.Status != Utf8Status::kChar) {
      out.push_back(c);
      utf8.remove_prefix(1);
      continue;
    }
    // U+00C4 Ä (byte 0x8E) lowers to U+00E4 ä (byte 0x84); every other character stays itself.
    AppendUtf8(out, LowerCaseChar(ch.CodePoint));
    utf8.remove_prefix(ch.Length);
  }
  return out;
}

std::string Cp437LowerCaseMap(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) c = Cp437LowerCase(c);
  return out;
}

std::string AsciiLowerCase(std::string_view bytes) {
  std::string out(bytes);
  LowerAsciiFrom(out, 0);
  return out;
}

}  // namespace notix
