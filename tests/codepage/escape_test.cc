#include "codepage/escape.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

// No byte a terminal could act on: no C0 control, no DEL, no C1 byte.
bool HoldsNoControlByte(std::string_view text, Encoding encoding) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (encoding != Encoding::kUtf8 && byte >= 0x80 && byte <= 0x9F) return false;
    if (encoding == Encoding::kUtf8 && byte == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return false;
    }
  }
  return true;
}

TEST(EscapeTest, ControlBytesAreEscapedAndReadBackAsTheSameBytes) {
  const struct {
    std::string_view bytes;
    Encoding encoding;
    std::string_view escaped;
  } cases[] = {
      {"plain text, caf\xC3\xA9", Encoding::kUtf8, "plain text, caf\xC3\xA9"},
      {"a\tb\nc\\d", Encoding::kUtf8, "a\\tb\\nc\\\\d"},
      {"x\r\nreport.txt DELETE ME", Encoding::kUtf8, "x\\x0D\\nreport.txt DELETE ME"},
      {std::string_view("\0\x1A\x7F", 3), Encoding::kUtf8, "\\x00\\x1A\\x7F"},
      {"\x1B]2;owned\x07", Encoding::kUtf8, "\\x1B]2;owned\\x07"},  // a title sequence
      {"\x1B[2J\\x1B", Encoding::kUtf8, "\\x1B[2J\\\\x1B"},  // a backslash before x stays apart
      // UTF-8: C1 controls are U+0080..U+009F, both bytes escaped; U+00A0 is a character.
      {"\xC2\x9B"
       "31m\xC2\x85\xC2\xA0",
       Encoding::kUtf8, "\\xC2\\x9B31m\\xC2\\x85\xC2\xA0"},
      // Bytes that are no UTF-8 stand escaped on their own; the character after them is kept.
      {"bad\xFF\x9B\xC3(\xE2\x82\xAC", Encoding::kUtf8, "bad\\xFF\\x9B\\xC3(\xE2\x82\xAC"},
      {"cut\xE2\x82", Encoding::kUtf8, "cut\\xE2\\x82"},
      // A single-byte text: 0x80..0x9F escaped, even where code page 437 spells letters.
      {"\x80t\x82 \x9B"
       "1m \xA0\xE1\xFF",
       Encoding::kCp437, "\\x80t\\x82 \\x9B1m \xA0\xE1\xFF"},
  };
  for (const auto& c : cases) {
    const std::string escaped = EscapeBytes(c.bytes, c.encoding);
    EXPECT_EQ(escaped, c.escaped) << c.bytes;
    EXPECT_TRUE(HoldsNoControlByte(escaped, c.encoding)) << escaped;
    EXPECT_EQ(UnescapeBytes(escaped), std::string(c.bytes)) << escaped;
  }
}

TEST(EscapeTest, EveryByteReadsBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (Encoding encoding : {Encoding::kUtf8, Encoding::kCp437}) {
    const std::string escaped = EscapeBytes(all, encoding);
    EXPECT_TRUE(HoldsNoControlByte(escaped, encoding)) << escaped;
    EXPECT_EQ(UnescapeBytes(escaped), all);
  }
}

TEST(EscapeTest, ABackslashThatStartsNoEscapeIsRefused) {
  for (std::string_view malformed : {"end\\", "\\r", "\\x4", "\\xG0", "a\\ b", "\\u0041"}) {
    EXPECT_EQ(UnescapeBytes(malformed), std::nullopt) << malformed;
  }
  EXPECT_EQ(UnescapeBytes("\\x1b\\x1B"), "\x1B\x1B");  // either case of digits
}

}  // namespace
}  // namespace notix
