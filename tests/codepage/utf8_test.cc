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
    const std::size_t before = pos;
    const std::optional<char32_t> cp = NextUtf8(bytes, pos);
    if (!cp) {
      EXPECT_EQ(pos, before) << "a refused sequence moved on";
      out.push_back(-1);
      break;
    }
    out.push_back(static_cast<long>(*cp));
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

TEST(Utf8Test, EncodesWhatItDecodes) {
  for (char32_t cp : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x2302u, 0xFFFFu, 0x10000u,
                      0x1F600u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8(bytes, pos), std::optional<char32_t>(cp))
        << std::hex << static_cast<uint32_t>(cp);
    EXPECT_EQ(pos, bytes.size()) << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
}  // namespace notix
