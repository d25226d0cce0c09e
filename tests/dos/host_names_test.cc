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

}  // namespace
}  // namespace notix
