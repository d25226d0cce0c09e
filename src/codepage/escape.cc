/*
 * Escapes text bytes for one-line machine output and reverses the escape. EscapeBytes walks the
 * bytes and passes each ASCII byte to AppendAsciiByte. A byte at 0x80 or above goes to
 * ReadHighChar, which says how many bytes form the character and whether all of them become \xHH.
 * UnescapeBytes needs no encoding, because every escape stands for the bytes themselves.
 */
#include "codepage/escape.h"

#include <cstdint>

#include "codepage/utf8.h"

namespace notix {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kHighHalf = 0x80;
constexpr uint8_t kLastC1 = 0x9F;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two upper-case digits: 0x9B gives "\x9B".
void AppendHex(std::string& out, uint8_t byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

void AppendAsciiByte(std::string& out, char c) {
  switch (c) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    // A literal backslash is doubled so that UnescapeBytes can tell it from the start of an
    // escape.
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  const auto byte = static_cast<uint8_t>(c);
  if (byte < kFirstPrintable || byte == kDel) {
    AppendHex(out, byte);
  } else {
    out += c;
  }
}

// How many bytes at the start of `bytes` (whose first byte is above 0x7F)
// form one character, and whether they are to be escaped.
struct HighChar {
  std::size_t Length = 1;
  bool Escaped = false;
};

HighChar ReadHighChar(std::string_view bytes, Encoding encoding) {
  // Any encoding but UTF-8 is one byte a character, and 0x80-0x9F are escaped: 0x80 (Ç in code
  // page 437) gives \x80.
  if (encoding != Encoding::kUtf8) {
    return {1, static_cast<uint8_t>(bytes.front()) <= kLastC1};
  }
  const Utf8Char c = DecodeUtf8(bytes);
  // A byte that starts no valid character is escaped alone, and the walk resumes at the next byte.
  if (c.Status != Utf8Status::kChar) return {1, true};
  // C1 characters U+0080-U+009F are C2 80 to C2 9F; both bytes are escaped. Any other valid
  // character is copied whole.
  return {c.Length, c.CodePoint <= kLastC1};
}

std::optional<uint8_t> HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::string EscapeBytes(std::string_view bytes, Encoding encoding) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (static_cast<uint8_t>(bytes.front()) < kHighHalf) {
      AppendAsciiByte(out, bytes.front());
      bytes.remove_prefix(1);
      continue;
    }
    const HighChar c = ReadHighChar(bytes, encoding);
    // Either every byte of the character is escaped or none is, so a multi-byte character is never
    // split.
    for (std::size_t i = 0; i < c.Length; ++i) {
      if (c.Escaped) {
        AppendHex(out, static_cast<uint8_t>(bytes[i]));
      } else {
        out += bytes[i];
      }
    }
    bytes.remove_prefix(c.Length);
  }
  return out;
}

std::optional<std::string> UnescapeBytes(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    // A trailing lone backslash fails.
    if (++i == escaped.size()) return std::nullopt;
    switch (escaped[i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case '\\':
        out += '\\';
        break;
      case 'x': {
        // The count includes the 'x', so fewer than 3 means fewer than two hexadecimal digits
        // remain.
        if (escaped.size() - i < 3) return std::nullopt;
        const std::optional<uint8_t> high = HexValue(escaped[i + 1]);
        const std::optional<uint8_t> low = HexValue(escaped[i + 2]);
        if (!high || !low) return std::nullopt;
        // "\x9b" gives high 9 and low 11, that is 0x9B; lower-case digits are accepted even though
        // EscapeBytes writes upper case.
        out += static_cast<char>(*high << 4 | *low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace notix
