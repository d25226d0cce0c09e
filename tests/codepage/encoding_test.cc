// The two text encodings: code page 437 text to and from UTF-8.

#include "codepage/encoding.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(TextEncodingTest, EveryCodePage437CharacterRoundTripsThroughUtf8) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  const std::string utf8 = EncodeText(all, Encoding::kUtf8);
  const Cp437Text back = DecodeText(utf8, Encoding::kUtf8);
  EXPECT_TRUE(back.Lossless);
  EXPECT_EQ(back.Text, all);
  EXPECT_EQ(EncodeText(all, Encoding::kCp437), all);
  EXPECT_EQ(DecodeText(all, Encoding::kCp437).Text, all);
}

TEST(TextEncodingTest, UTF8TextInCodePage437) {
  EXPECT_EQ(DecodeText("R\xC3\xA9sum\xC3\xA9 f\xC3\xBCr", Encoding::kUtf8).Text,
            "R\x82sum\x82 f\x81r");
  EXPECT_EQ(EncodeText("caf\x82", Encoding::kUtf8), "caf\xC3\xA9");
  EXPECT_EQ(EncodeText("\x01", Encoding::kUtf8), "\x01") << "a control character stays one";
  // What the code page lacks, and bytes that are no character, stand out.
  const Cp437Text lacking =
      DecodeText("\xE6\x97\xA5\xE6\x9C\xAC.txt \xE2\x82\xAC", Encoding::kUtf8);
  EXPECT_EQ(lacking.Text, "??.txt ?");
  EXPECT_FALSE(lacking.Lossless);
  const Cp437Text broken = DecodeText("caf\x82", Encoding::kUtf8);
  EXPECT_EQ(broken.Text, "caf?");
  EXPECT_FALSE(broken.Lossless);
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
