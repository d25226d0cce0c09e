#include "dos/host_names.h"

#include <gtest/gtest.h>

#include <optional>

namespace notix {
namespace {

TEST(HostNamesTest, DosTextOfHostNames) {
  const struct {
    std::string_view host;
    std::optional<std::string> utf8;  // the DOS text in a UTF-8 locale
  } cases[] = {
      {"readme.txt", "readme.txt"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", std::nullopt},
      {"bad\xFF.txt", std::nullopt},
  };
  std::string dosText;
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.host));
    // As bytes, every name is its own DOS text.
    ASSERT_TRUE(DosTextOf(c.host, NameEncoding::kBytes, dosText)) << shown;
    EXPECT_EQ(dosText, c.host) << shown;
    EXPECT_EQ(DosTextOf(c.host, NameEncoding::kUtf8, dosText), c.utf8.has_value()) << shown;
    if (c.utf8) {
      EXPECT_EQ(dosText, *c.utf8) << shown;
      EXPECT_EQ(HostSpellingOf(dosText, NameEncoding::kUtf8), c.host) << shown;
    }
    EXPECT_EQ(DosTextOrBytes(c.host, NameEncoding::kUtf8), c.utf8.value_or(std::string(c.host)));
  }
  EXPECT_EQ(HostSpellingOf("caf\x82", NameEncoding::kBytes), "caf\x82");
}

TEST(HostNamesTest, CaseFoldingFollowsTheEncoding) {
  // As bytes, only A-Z: 0x90 may be anything in another encoding.
  EXPECT_EQ(CaseFolded("CAF\x90.TXT", NameEncoding::kBytes), "caf\x90.txt");
  // Decoded, the accented capitals too, as the program lower-cases names.
  EXPECT_EQ(CaseFolded("CAF\x90.TXT", NameEncoding::kUtf8), "caf\x82.txt");
}

TEST(HostNamesTest, HostTextIsShownWithNothingRawReachingTheTerminal) {
  const struct {
    std::string_view text;
    std::string utf8;  // shown in a UTF-8 locale
  } cases[] = {
      {"/home/ann/P/D\\x/DESCRIPT.ION", "/home/ann/P/D\\x/DESCRIPT.ION"},
      {"caf\xC3\xA9/\xE6\x97\xA5", "caf\xC3\xA9/\xE6\x97\xA5"},
      {"caf\xE9", "caf\xEF\xBF\xBD"},                      // no UTF-8: a stand-in
      {"a\x1B[2Jb\x07", "a\xE2\x86\x90[2Jb\xE2\x80\xA2"},  // ESC and BEL as glyphs
      {"c1\xC2\x9B"
       "2J",
       "c1\xEF\xBF\xBD"
       "2J"},  // a C1 control never raw
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(HostTextForDisplay(c.text, true), c.utf8) << shown;
    // Elsewhere the bytes are code page 437 text, shown in ASCII stand-ins.
    const std::string ascii = HostTextForDisplay(c.text, false);
    EXPECT_EQ(ascii.size(), c.text.size()) << shown;
    for (char ch : ascii) EXPECT_TRUE(ch >= ' ' && ch < '\x7F') << shown;
  }
  EXPECT_EQ(HostTextForDisplay(cases[0].text, false), cases[0].text);
}

}  // namespace
}  // namespace notix
