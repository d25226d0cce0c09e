#include "codepage/case_folding.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "codepage/utf8.h"

namespace notix {
namespace {

struct FoldPair {
  char32_t from;
  char32_t to;
};

#include "codepage/unicode_folding.inc"

constexpr bool Sorted(const auto& pairs) {
  for (std::size_t i = 1; i < std::size(pairs); ++i) {
    if (pairs[i - 1].from >= pairs[i].from) return false;
  }
  return true;
}
static_assert(Sorted(kFoldPairs), "the binary search needs the pairs in order");

// Where bytes that are no valid UTF-8 count, one code point each: past
// U+10FFFF, so that no character compares equal to one.
constexpr char32_t kFirstBadByte = 0x110000;

// The code point at `pos`, with `pos` moved past it.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {  // ASCII, most names, is itself
    ++pos;
    return byte;
  }
  if (const Utf8Char c = DecodeUtf8(text.substr(pos)); c.Status == Utf8Status::kChar) {
    pos += c.Length;
    return c.CodePoint;
  }
  return kFirstBadByte + static_cast<unsigned char>(text[pos++]);
}

int Sign(int difference) { return (difference > 0) - (difference < 0); }

}  // namespace

char32_t FoldCase(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  const auto* pair = std::lower_bound(std::begin(kFoldPairs), std::end(kFoldPairs), cp,
                                      [](const FoldPair& p, char32_t c) { return p.from < c; });
  return pair != std::end(kFoldPairs) && pair->from == cp ? pair->to : cp;
}

int CompareFolded(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = FoldCase(NextCodePoint(a, i));
    const char32_t y = FoldCase(NextCodePoint(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());  // the longer is later
}

std::string FoldedText(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t ascii = AsciiPrefix(text.substr(pos))) {
      // ASCII folds A-Z alone.
      const std::size_t from = folded.size();
      folded.append(text.substr(pos, ascii));
      LowerAsciiFrom(folded, from);
      pos += ascii;
      continue;
    }
    const std::size_t start = pos;
    const char32_t cp = NextCodePoint(text, pos);
    if (cp >= kFirstBadByte) {
      folded.push_back(text[start]);
    } else {
      AppendUtf8(folded, FoldCase(cp));
    }
  }
  return folded;
}

bool MatchesFolded(std::string_view text, std::string_view pattern) {
  if (pattern == "*") return true;  // the commonest part of a pattern
  // One way back: to just after the last "*", which then takes one
  // character more. Enough for "*" and "?" alone.
  std::size_t t = 0;
  std::size_t p = 0;
  std::optional<std::size_t> starP;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starT = t;
      continue;
    }
    std::size_t nextT = t;
    const char32_t c = FoldCase(NextCodePoint(text, nextT));
    if (p < pattern.size()) {
      std::size_t nextP = p;
      const char32_t w = FoldCase(NextCodePoint(pattern, nextP));
      if (w == '?' || w == c) {
        t = nextT;
        p = nextP;
        continue;
      }
    }
    if (!starP) return false;
    NextCodePoint(text, starT);
    t = starT;
    p = *starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int CompareNames(std::string_view a, std::string_view b) {
  if (const int folded = CompareFolded(a, b)) return folded;
  // Bytes as unsigned values, as memcmp compares them: for valid UTF-8 the
  // order of the code points.
  return Sign(a.compare(b));
}

bool HoldsFolded(std::string_view text, std::string_view folded) {
  // Valid UTF-8 found in valid UTF-8 starts and ends on character bounds.
  return FoldedText(text).find(folded) != std::string::npos;
}

}  // namespace notix
