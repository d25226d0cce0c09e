/*
 * Turns the glyph at a byte position of UTF-8 text into what one screen cell shows: a visible base
 * character, a number for its joining characters, its columns and its byte length. Plain ASCII
 * takes a fast path. Other text is cut by NextGlyph, its first code point goes through
 * VisibleChar, and the rest are gathered into a run kept in a store the whole program shares.
 * JoinedText reads a run back by the number ReadCellGlyph gave it.
 */
#include "kit/glyph.h"

#include <limits>
#include <unordered_map>
#include <vector>

#include "codepage/cp437.h"
#include "codepage/text_columns.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `pos`, with `pos` moved past it; a byte that is no
// valid UTF-8 is a character of its own, as the width table counts it.
char32_t NextChar(std::string_view utf8, std::size_t& pos) {
  const Utf8Char c = DecodeUtf8(utf8.substr(pos));
  // Only one byte is skipped, so decoding resumes at the next byte.
  if (c.Status != Utf8Status::kChar) {
    ++pos;
    return kReplacement;
  }
  pos += c.Length;
  return c.CodePoint;
}

bool IsBidiFormatting(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

class JoinedStore {
 public:
  // Slot 0 holds the empty run, so number 0 means no joining characters.
  JoinedStore() : texts_(1) {}

  uint16_t Number(const std::string& joined) {
    if (joined.empty()) return 0;
    if (const auto found = numbers_.find(joined); found != numbers_.end()) return found->second;
    // Once 65,535 runs are numbered (texts_ then holds 65,536), a new run gets 0 and is not shown.
    if (texts_.size() > std::numeric_limits<uint16_t>::max()) return 0;  // full: not shown
    const auto number = static_cast<uint16_t>(texts_.size());
    texts_.push_back(joined);
    numbers_.emplace(joined, number);
    return number;
  }

  const std::string& Text(uint16_t number) const {
    return number < texts_.size() ? texts_[number] : texts_[0];
  }

 private:
  std::vector<std::string> texts_;  // texts_[0] is the empty run
  std::unordered_map<std::string, uint16_t> numbers_;
};

JoinedStore& Store() {
  static JoinedStore store;
  return store;
}

}  // namespace

char32_t VisibleChar(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return Cp437ToUnicode(static_cast<uint8_t>(cp));
  if (cp >= 0x80 && cp <= 0x9F) return kReplacement;
  return cp;
}

CellGlyph ReadCellGlyph(std::string_view utf8, std::size_t pos) {
  // ASCII that no joining character follows, most text, is itself.
  const auto byte = static_cast<unsigned char>(utf8[pos]);
  // A non-ASCII next byte may start a joining character, as in e followed by U+0301, so that case
  // takes the full path.
  if (byte < 0x80 && (pos + 1 == utf8.size() || static_cast<unsigned char>(utf8[pos + 1]) < 0x80)) {
    return CellGlyph{.Ch = VisibleChar(byte), .Joined = 0, .Columns = 1, .Length = 1};
  }
  const Glyph glyph = NextGlyph(utf8, pos);
  CellGlyph cell;
  cell.Length = glyph.length;
  cell.Columns = glyph.columns;
  const std::size_t end = pos + glyph.length;
  std::size_t at = pos;
  // A glyph of no columns keeps Ch as a blank, and the loop below keeps none of its characters, so
  // Joined is 0.
  if (glyph.columns > 0) cell.Ch = VisibleChar(NextChar(utf8, at));
  std::string joined;
  std::size_t count = 0;
  while (at < end) {
    const char32_t cp = NextChar(utf8, at);
    // Skipped characters are still read past, since NextChar has moved at; once kJoinedMax (4) are
    // kept, the rest are dropped.
    if (glyph.columns == 0 || IsBidiFormatting(cp) || count == kJoinedMax) continue;
    AppendUtf8(joined, cp);
    ++count;
  }
  cell.Joined = Store().Number(joined);
  return cell;
}

const std::string& JoinedText(uint16_t joined) { return Store().Text(joined); }

}  // namespace notix
