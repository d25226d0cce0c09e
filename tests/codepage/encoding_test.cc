// The encodings of description files: code page 437, UTF-8 and the code
// pages read through iconv, to and from UTF-8 text.

#include "codepage/encoding.h"

#include <gtest/gtest.h>

#include "codepage/code_page_table.h"
#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace notix {
namespace {

// Builds the UTF-8 bytes of one code point, so an expected character can be compared with the text
// DecodeText returns.
std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// A refused name records a failure here but still returns code page 437, so the rest of the test
// runs instead of touching an empty optional.
Encoding Named(std::string_view name) {
  const std::optional<Encoding> encoding = Encoding::Named(name);
  EXPECT_TRUE(encoding) << name;
  return encoding.value_or(Encoding::kCp437);
}

TEST(EncodingNamesTest, CodePagesByNumberOrTheirUsualNamesInAnyCase) {
  const struct {
    std::string_view Given;
    std::string_view Name;
  } named[] = {
      {"437", "437"},           {"cp437", "437"},         {"IBM437", "437"},  {"UTF-8", "UTF-8"},
      {"utf8", "UTF-8"},        {"866", "866"},           {"cp866", "866"},   {"CP866", "866"},
      {"IBM866", "866"},        {"850", "850"},           {"ibm852", "852"},  {"1251", "1251"},
      {"windows-1251", "1251"}, {"WINDOWS-1252", "1252"}, {"Cp1252", "1252"},
  };
  // Each accepted spelling, in any case and with or without a prefix, reports the bare number as
  // its Name(); two spellings of one code page compare equal.
  for (const auto& c : named) EXPECT_EQ(Named(c.Given).Name(), c.Name) << c.Given;
  EXPECT_EQ(Named("437"), Encoding::kCp437);
  EXPECT_EQ(Named("cp866"), Named("IBM866"));
  EXPECT_NE(Named("866"), Named("850"));

  // Not a code page, no code page iconv knows, one of several bytes a
  // character (932), and one that moves ASCII (EBCDIC 037).
  for (std::string_view refused : {"", "cp", "866x", "x866", "0", "0866", "65536", "99999",
                                   "utf-16", "932", "037", "ibm037"}) {
    EXPECT_EQ(Encoding::Named(refused), std::nullopt) << refused;
  }
}

// Each encoding decodes every byte that is a character alone into one
// character, which encodes back to that byte; any other byte becomes U+FFFD
// (in UTF-8, every byte above 0x7F).
TEST(EncodingTest, EveryByteOfEachEncodingRoundTrips) {
  // Defined is how many of the 256 single bytes decode losslessly: all 256 for the DOS code pages,
  // 128 for UTF-8 because a lone byte above 0x7F is no UTF-8, and fewer for 1251 and 1252, which
  // leave some bytes without a character.
  const struct {
    std::string_view Name;
    int Defined;  // bytes that stand for a character
    std::vector<std::pair<uint8_t, char32_t>> Samples;
  } pages[] = {
      {"UTF-8", 128, {{0x01, U'\x01'}, {'A', U'A'}, {0x7F, U'\x7F'}}},
      {"437", 256, {{0x01, U'\x01'}, {0x7F, U'\x7F'}, {0x82, U'é'}, {0xC9, U'╔'}, {0xFF, U'\xA0'}}},
      {"866", 256, {{0x80, U'А'}, {0xA0, U'а'}, {0xE0, U'р'}, {0xF0, U'Ё'}, {0xFC, U'№'}}},
      {"850", 256, {{0x82, U'é'}, {0x9B, U'ø'}, {0xD5, U'ı'}, {0xE1, U'ß'}}},
      {"1251", 255, {{0xC0, U'А'}, {0xE9, U'й'}, {0xB9, U'№'}, {0x88, U'€'}}},
      {"1252", 251, {{0x80, U'€'}, {0x93, U'“'}, {0xE9, U'é'}, {0xFF, U'ÿ'}}},
  };
  for (const auto& page : pages) {
    const Encoding encoding = Named(page.Name);
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const DecodedText text = DecodeText(byte, encoding);
      if (!text.Lossless) {
        EXPECT_EQ(text.Text, kStandIn) << page.Name << " byte " << b;
        continue;
      }
      ++defined;
      EXPECT_EQ(EncodeText(text.Text, encoding), byte) << page.Name << " byte " << b;
      // The decoded text must be exactly one character: DecodeUtf8 has to consume its whole
      // length.
      const Utf8Char c = DecodeUtf8(text.Text);
      ASSERT_EQ(c.Length, text.Text.size()) << page.Name << " byte " << b;
      EXPECT_TRUE(CanHold(encoding, c.CodePoint)) << page.Name << " byte " << b;
      if (b < 0x80) {
        EXPECT_EQ(text.Text, byte) << "ASCII is itself in " << page.Name;
      }
    }
    EXPECT_EQ(defined, page.Defined) << page.Name;
    // The samples pin particular bytes, so a table shifted as a whole still fails even though
    // every byte would round-trip.
    for (const auto& [byte, cp] : page.Samples) {
      EXPECT_EQ(DecodeText(std::string(1, static_cast<char>(byte)), encoding).Text, Utf8Of(cp))
          << page.Name << " byte " << int(byte);
    }
  }
}

TEST(EncodingTest, EachCodePageRefusesWhatItLacks) {
  const struct {
    std::string_view Name;
    std::string_view Lacked;
    char32_t LackedChar;
  } cases[] = {
      {"437", "caf\xC3\xA9 \xE2\x82\xAC", U'€'},  // café €
      {"866", "caf\xC3\xA9", U'é'},
      {"850", "\xD0\x90", U'А'},
      {"1251", "\xC3\xA9", U'é'},
      {"1252", "\xE6\x97\xA5", U'日'},
  };
  for (const auto& c : cases) {
    const Encoding encoding = Named(c.Name);
    // One lacking character refuses the whole text, as does input that is no UTF-8; ASCII passes
    // through unchanged.
    EXPECT_EQ(EncodeText(c.Lacked, encoding), std::nullopt) << c.Name;
    EXPECT_FALSE(CanHold(encoding, c.LackedChar)) << c.Name;
    EXPECT_EQ(EncodeText("\xFF", encoding), std::nullopt) << "no UTF-8, in " << c.Name;
    EXPECT_EQ(EncodeText("plain", encoding), "plain") << c.Name;
  }
}

TEST(EncodingTest, Utf8KeepsValidTextAndStandsInForEachBadByte) {
  const std::string text =
      "R\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xF0\x9F\x8E\x89";
  const DecodedText decoded = DecodeText(text, Encoding::kUtf8);
  EXPECT_TRUE(decoded.Lossless);
  EXPECT_EQ(decoded.Text, text);
  EXPECT_EQ(EncodeText(text, Encoding::kUtf8), text);

  const DecodedText broken = DecodeText("caf\x82 \xE6\x97 x\xC0\xAF", Encoding::kUtf8);
  EXPECT_FALSE(broken.Lossless);
  const std::string standIn(kStandIn);
  EXPECT_EQ(broken.Text, "caf" + standIn + " " + standIn + standIn + " x" + standIn + standIn);
  EXPECT_EQ(EncodeText("caf\x82", Encoding::kUtf8), std::nullopt);

  EXPECT_TRUE(CanHold(Encoding::kUtf8, U'日'));
  EXPECT_TRUE(CanHold(Encoding::kUtf8, U'\U0001F389'));
  // Surrogates and code points above U+10FFFF are no characters UTF-8 can hold.
  EXPECT_FALSE(CanHold(Encoding::kUtf8, 0xD800));
  EXPECT_FALSE(CanHold(Encoding::kUtf8, 0x110000));
}

// The built-in table of code page 437 is the one the C library has.
TEST(EncodingTest, CodePage437AgreesWithIconv) {
  // Below 0x80, iconv gives the control characters themselves, while Cp437ToUnicode gives graphic
  // forms such as ☺ for 0x01, so the comparison switches tables there.
  const std::optional<std::array<char32_t, 256>> chars = CodePageCharsFromIconv("IBM437");
  ASSERT_TRUE(chars);
  for (int b = 0; b < 256; ++b) {
    const char32_t expected = b < 0x80 ? static_cast<char32_t>(b) : Cp437ToUnicode(b);
    EXPECT_EQ((*chars)[b], expected) << "byte " << b;
  }
}

// The table maps byte 0xA0 to the same space as byte 0x20; the constructor keeps the first byte
// for that character, so 0xA0 loses its character and ByteOf(U' ') stays 0x20.
TEST(CodePageTableTest, ACharacterTwoBytesStandForKeepsTheFirst) {
  std::array<char32_t, 256> chars{};
  for (int b = 0; b < 256; ++b) chars[b] = static_cast<char32_t>(b);
  chars[0xA0] = U' ';
  chars[0xA1] = CodePageTable::kNoChar;
  const CodePageTable table(chars);
  EXPECT_EQ(table.ByteOf(U' '), 0x20);
  EXPECT_EQ(table.CharOf(0xA0), CodePageTable::kNoChar);
  EXPECT_EQ(table.CharOf(0xA1), CodePageTable::kNoChar);
  // Byte 0xA1 was given no character, so nothing maps back to code point 0xA1, while 0xA2 still
  // maps to itself.
  EXPECT_EQ(table.ByteOf(0xA1), std::nullopt);
  EXPECT_EQ(table.ByteOf(0xA2), 0xA2);
}

}  // namespace
}  // namespace notix
