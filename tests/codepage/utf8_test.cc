#include "codepage/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace notix {
namespace {

// Every code point of `bytes` in turn; -1 in place of bytes that are no
// valid UTF-8, after which the rest is not read.
std::vector<long> CodePoints(std::string_view bytes) {
  std::vector<long> out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Char c = DecodeUtf8(bytes.substr(pos));
    if (c.Status != Utf8Status::kChar) {
      out.push_back(-1);
      break;
    }
    out.push_back(static_cast<long>(c.CodePoint));
    pos += c.Length;
  }
  return out;
}

TEST(Utf8Test, DecodesStrictly) {
  const struct {
    std::string_view bytes;
    std::vector<long> codePoints;
  } cases[] = {
      {"a\x7F", {'a', 0x7F}},
      {"caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       {0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF}},  // the edges of each length
      {"a\x80", {'a', -1}},                      // a stray continuation byte
      {"\xC3", {-1}},                            // cut short
      {"\xE2\x82", {-1}},
      {"\xE2\x28\xAC", {-1}},  // no continuation where one is due
      {"\xC0\xAF", {-1}},      // overlong forms
      {"\xC1\xBF", {-1}},
      {"\xE0\x80\xAF", {-1}},
      {"\xF0\x80\x80\xAF", {-1}},
      {"\xED\xA0\x80", {-1}},      // a surrogate
      {"\xF4\x90\x80\x80", {-1}},  // above U+10FFFF
      {"\xF5\x80\x80\x80", {-1}},
      {"\xFF", {-1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePoints(c.bytes), c.codePoints) << testing::PrintToString(std::string(c.bytes));
  }
}

// A reader of a stream (the keys) waits for the rest of a character cut
// short, and resumes after a broken one without losing the next start.
TEST(Utf8Test, TellsACharacterCutShortFromABrokenOne) {
  using enum Utf8Status;
  const struct {
    std::string_view bytes;
    Utf8Status status;
    char32_t codePoint;
    std::size_t length;
  } cases[] = {
      {"", kIncomplete, 0, 0},
      {"\xC3\xA9x", kChar, 0xE9, 2},
      {"\xC3", kIncomplete, 0, 1},
      {"\xF0\x9F\x98", kIncomplete, 0, 3},
      {"\xE0\x80", kIncomplete, 0, 2},  // overlong, but only the whole form says so
      {"\x82", kInvalid, 0, 1},         // a continuation byte alone
      {"\xF8\x88", kInvalid, 0, 1},     // no character starts with it
      {"\xE2\x82(", kInvalid, 0, 2},    // "(" starts the next character
      {"\xE2\xE2\x82\xAC", kInvalid, 0, 1},
      {"\xE0\x80\xAF", kInvalid, 0, 3},  // overlong
      {"\xED\xA0\x80", kInvalid, 0, 3},  // a surrogate
  };
  for (const auto& c : cases) {
    const Utf8Char got = DecodeUtf8(c.bytes);
    const std::string context = testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(got.Status, c.status) << context;
    EXPECT_EQ(got.Length, c.length) << context;
    if (c.status == kChar) {
      EXPECT_EQ(got.CodePoint, c.codePoint) << context;
    }
  }
}

TEST(Utf8Test, EncodesWhatItDecodes) {
  for (char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x2302u, 0xFFFFu, 0x10000u,
                      0x1F600u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    const Utf8Char c = DecodeUtf8(bytes);
    EXPECT_EQ(c.Status, Utf8Status::kChar) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(c.CodePoint, cp) << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(c.Length, bytes.size()) << std::hex << static_cast<uint32_t>(cp);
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
    // Fed in two runs, split anywhere, even inside a character.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      Utf8Checker runs;
      runs.Feed(std::string_view(c.bytes).substr(0, split));
      runs.Feed(std::string_view(c.bytes).substr(split));
      EXPECT_EQ(runs.Valid(), c.valid) << c.bytes << " split at " << split;
      EXPECT_EQ(runs.SawHighBytes(), c.high) << c.bytes << " split at " << split;
    }
  }
}

}  // namespace
}  // namespace notix
