#include "catalogue/name_rules.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

TEST(IsDosShapedTest, WhatADosProgramCouldHaveMet) {
  const struct {
    const char* Name;
    bool CaseTwin;
    bool DosShaped;
  } cases[] = {
      {"README", false, true},
      {"readme.txt", false, true},
      {"twelve__.txt", false, true},
      {"résumé.doc", false, true},  // é is in code page 437
      {".", false, true},
      {"..", false, true},
      {"a!#$%&'(.()-", false, true},
      {"todo.txt", true, false},         // a case twin beside it
      {"thirteen_.txt", false, false},   // nine before the dot
      {"notes.text", false, false},      // four after it
      {"ld.so.conf", false, false},      // a second dot
      {"a.b", false, true},              // one each side
      {"CMakeLists.txt", false, false},  // too long
      {"my notes", false, false},        // a blank
      {"a+b.txt", false, false},         // DOS refuses + , ; = [ ]
      {"a[1].txt", false, false},
      {"tab\there", false, false},   // a control character
      {"日本語.txt", false, false},  // not in code page 437
      {"emoji-🎉", false, false},
      {"bad\xEF\xBF\xBD.txt", false, false},  // a stand-in
      {"bad\xFF.txt", false, false},          // no UTF-8
      {".hidden", false, false},              // nothing before the dot
      {"trailing.", false, false},            // nothing after it
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDosShaped(c.Name, c.CaseTwin), c.DosShaped)
        << testing::PrintToString(std::string(c.Name)) << (c.CaseTwin ? " with a twin" : "");
  }
}

// Which records a file's key finds: the row of a DOS-shaped name takes bare
// records of 12 columns at most in any case; a long name takes its whole
// name, quoted or bare, in any case unless a twin is present.
TEST(RecordNameMatchesTest, EachKindOfNameFindsItsRecords) {
  const DescKey readme = KeyForName("README.TXT", false);
  const DescKey cmake = KeyForName("CMakeLists.txt", false);
  const DescKey notes = KeyForName("meeting notes.md", false);
  const DescKey upper = KeyForName("TODO.TXT", true);
  const DescKey lower = KeyForName("todo.txt", true);
  EXPECT_EQ(readme, (DescKey{KeyRule::kDosName, "readme.txt"}));
  EXPECT_EQ(upper, (DescKey{KeyRule::kExact, "TODO.TXT"}));
  const struct {
    const DescKey& Key;
    const char* Written;
    bool Quoted;
    bool Matches;
  } cases[] = {
      {readme, "readme.txt", false, true},
      {readme, "ReadMe.TXT", false, true},
      {readme, "readme.txt", true, false},  // quoted: another program's long name
      {cmake, "CMakeLists.txt", false, true},
      {cmake, "cmakelists.TXT", true, true},
      {cmake, "CMakeLists.tx", false, false},
      {notes, "Meeting Notes.md", true, true},
      {upper, "TODO.TXT", false, true},
      {upper, "todo.txt", false, false},
      {lower, "todo.txt", true, true},
      {lower, "Todo.txt", false, false},
      {KeyForName("STRASSE.TXT", false), "straße.txt", false, false},  // simple folding
      {KeyForName("Ωmega-file.txt", false), "ωMEGA-FILE.TXT", false, true},
      {DescKey{}, "", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordNameMatches(c.Written, c.Quoted, c.Key), c.Matches)
        << c.Key.Name << " and " << (c.Quoted ? "quoted " : "") << c.Written;
  }
  // A name that is no text in the locale finds no record.
  EXPECT_EQ(KeyForHostName("bad\xFF.txt", Encoding::kUtf8, false).Rule, KeyRule::kNone);
  EXPECT_EQ(KeyForHostName("caf\x82.txt", Encoding::kCp437, false),
            (DescKey{KeyRule::kDosName, "café.txt"}));
}

TEST(NeedsQuotesTest, NamesADosListingCouldNotShowWhole) {
  const struct {
    const char* Name;
    bool Quoted;
  } cases[] = {
      {"readme.txt", false},   {"TODO.TXT", false},        {"ld.so.conf", false},
      {"café-menu.txt", true}, {"meeting notes.md", true}, {"CMakeLists.txt", true},
      {"日本語.txt", true},    {"tab\there", true},
  };
  for (const auto& c : cases) EXPECT_EQ(NeedsQuotes(c.Name), c.Quoted) << c.Name;
}

}  // namespace
}  // namespace notix
