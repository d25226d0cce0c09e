#include "codepage/text_columns.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "codepage/utf8.h"

namespace notix {
namespace {

struct ColumnRange {
  char32_t first;
  char32_t last;
  int8_t columns;
};

#include "codepage/unicode_columns.inc"

constexpr bool SortedApart(const auto& ranges) {
  for (std::size_t i = 0; i < std::size(ranges); ++i) {
    if (ranges[i].first > ranges[i].last) return false;
    if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
  }
  return true;
}
static_assert(SortedApart(kColumnRanges), "the binary search needs sorted, disjoint ranges");
// Every code point below it takes one column, without a search: ASCII,
// Latin-1 and the controls.
constexpr char32_t kFirstOtherWidth = 0x300;
static_assert(kColumnRanges[0].first >= kFirstOtherWidth);

// The columns of the code point at `pos`, with `pos` moved past it; a byte
// that is no valid UTF-8 is one code point on its own.
int NextColumns(std::string_view utf8, std::size_t& pos) {
  if (static_cast<unsigned char>(utf8[pos]) < 0x80) {  // ASCII, most text, is itself
    ++pos;
    return 1;
  }
  if (const Utf8Char c = DecodeUtf8(utf8.substr(pos)); c.Status == Utf8Status::kChar) {
    pos += c.Length;
    return CharColumns(c.CodePoint);
  }
  ++pos;
  return 1;
}

}  // namespace

int CharColumns(char32_t cp) {
  if (cp < kFirstOtherWidth) return 1;
  const auto* range =
      std::upper_bound(std::begin(kColumnRanges), std::end(kColumnRanges), cp,
                       [](char32_t c, const ColumnRange& r) { return c < r.first; });
  if (range == std::begin(kColumnRanges)) return 1;
  --range;
  return cp <= range->last ? range->columns : 1;
}

Glyph NextGlyph(std::string_view utf8, std::size_t pos) {
  // An ASCII character that no joining character follows, most glyphs.
  if (pos + 1 < utf8.size() && IsAscii(utf8[pos]) && IsAscii(utf8[pos + 1])) {
    return Glyph{.length = 1, .columns = 1};
  }
  Glyph glyph;
  std::size_t end = pos;
  // The first character, whatever it is (a joining one only at the start of
  // the text), and then every character that joins it.
  if (end < utf8.size()) glyph.columns = NextColumns(utf8, end);
  while (end < utf8.size()) {
    std::size_t next = end;
    if (NextColumns(utf8, next) != 0) break;
    end = next;
  }
  glyph.length = end - pos;
  return glyph;
}

int TextColumns(std::string_view utf8) {
  int columns = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    // ASCII takes a column a byte, and nothing joins it.
    const std::size_t ascii = AsciiPrefix(utf8.substr(pos));
    columns += static_cast<int>(ascii);
    pos += ascii;
    if (pos < utf8.size()) columns += NextColumns(utf8, pos);
  }
  return columns;
}

std::size_t BytesWithinColumns(std::string_view utf8, int columns) {
  // A start of ASCII takes a column a byte; what follows it, perhaps a
  // character joining the last, is looked at one character at a time.
  std::size_t pos = AsciiPrefix(utf8.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
  int used = static_cast<int>(pos);
  while (pos < utf8.size()) {
    std::size_t next = pos;
    used += NextColumns(utf8, next);
    if (used > columns) break;  // a joining character never tips it over
    pos = next;
  }
  return pos;
}

}  // namespace notix
