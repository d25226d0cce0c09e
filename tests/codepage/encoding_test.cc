// The two text encodings: UTF-8 decoding and checking, and code page 437
// text to and from UTF-8.

#include "codepage/encoding.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(DecodeUtf8CharTest, TakesOnlyCompleteShortestForms) {
  const struct {
    std::string bytes;
    std::optional<char32_t> codePoint;
    std::size_t length;
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9x", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC3", std::nullopt, 0},              // cut short
      {"\xC0\xAF", std::nullopt, 0},          // overlong "/"
      {"\xE0\x80\xAF", std::nullopt, 0},      // overlong
      {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // past U+10FFFF
      {"\x82", std::nullopt, 0},              // a continuation byte alone
      {"\xC3(", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const std::optional<Utf8Char> got = DecodeUtf8Char(c.bytes);
    ASSERT_EQ(got.has_value(), c.codePoint.has_value()) << c.bytes;
    if (got) {
      EXPECT_EQ(got->codePoint, *c.codePoint) << c.bytes;
      EXPECT_EQ(got->length, c.length) << c.bytes;
    }
  }
}

TEST(Utf8CheckerTest, ChecksAStreamWhateverItsPieces) {
  const struct {
    std::string bytes;
    bool valid;
    bool high;
  } cases[] = {
      {"plain ASCII\r\n", true, false},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", true, true},
      {"caf\x82", false, true},  // code page 437
      {"ends inside \xE6\x97", false, true},
      {"\x04\xC2\r\n", false, true},  // a marker byte alone
  };
  for (const auto& c : cases) {
    Utf8Checker checker;
    for (char ch : c.bytes) checker.Feed(static_cast<uint8_t>(ch));
    EXPECT_EQ(checker.Valid(), c.valid) << c.bytes;
    EXPECT_EQ(checker.SawHighBytes(), c.high) << c.bytes;
  }
}

TEST(TextEncodingTest, EveryCodePage437CharacterRoundTripsThroughUtf8) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string utf8 = EncodeText(all, Encoding::kUtf8);
  const Cp437Text back = DecodeText(utf8, Encoding::kUtf8);
  EXPECT_TRUE(back.lossless);
  EXPECT_EQ(back.text, all);
  EXPECT_EQ(EncodeText(all, Encoding::kCp437), all);
  EXPECT_EQ(DecodeText(all, Encoding::kCp437).text, all);
}

TEST(TextEncodingTest, UTF8TextInCodePage437) {
  EXPECT_EQ(DecodeText("R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr", Encoding::kUtf8).text,
            "R\x82sum\x82 f\x81r");
  EXPECT_EQ(EncodeText("caf\x82", Encoding::kUtf8), "caf\xC3\xA9");
  EXPECT_EQ(EncodeText("\x01", Encoding::kUtf8), "\x01") << "a control character stays one";
  // What the code page lacks, and bytes that are no character, stand out.
  const Cp437Text lacking =
      DecodeText("\xE6\x97\xA5\xE6\x9C\xAC.txt \xE2\x82\xAC", Encoding::kUtf8);
  EXPECT_EQ(lacking.text, "??.txt ?");
  EXPECT_FALSE(lacking.lossless);
  const Cp437Text broken = DecodeText("caf\x82", Encoding::kUtf8);
  EXPECT_EQ(broken.text, "caf?");
  EXPECT_FALSE(broken.lossless);
}

TEST(TextEncodingTest, EncodingNames) {
  EXPECT_EQ(EncodingNamed("437"), Encoding::kCp437);
  EXPECT_EQ(EncodingNamed("CP437"), Encoding::kCp437);
  EXPECT_EQ(EncodingNamed("UTF-8"), Encoding::kUtf8);
  EXPECT_EQ(EncodingNamed("utf8"), Encoding::kUtf8);
  EXPECT_EQ(EncodingNamed("850"), std::nullopt);
  EXPECT_EQ(EncodingNamed(""), std::nullopt);
}

}  // namespace
}  // namespace notix
