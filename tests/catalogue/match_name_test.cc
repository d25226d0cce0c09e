#include "catalogue/match_name.h"

#include <gtest/gtest.h>

namespace notix {
namespace {

struct MatchCase {
  const char* Name;
  const char* Pattern;
  bool Matches;
};

TEST(MatchNameTest, FollowsTheStarAndQuestionMarkRules) {
  const MatchCase cases[] = {
      {"NOTED.TXT", "*ED.TXT", true},
      {"EDITED.TXT", "*ED.TXT", false},  // the first "ed" is taken; "ited" is left over
      {"EDIT.TXT", "*ED.TXT", false},
      {"XAX.TXT", "*X.TXT", false},
      {"LETTER1.DOC", "LET*.DOC", true},
      {"LETTER1.DOC", "*1.DOC", true},
      {"LETTER1.DOC", "*TT*.DOC", true},
      {"LETTER1.DOC", "*.?OC", true},
      {"LETTER1.DOC", "*.DO", false},
      {"LETTER1.DOC", "*.DOCX", true},  // the extension is cut to three
      {"FILE.CPP", "*.C", false},
      {"FILE.C", "*.C??", true},
      {"ABC.TXT", "???.TXT", true},
      {"AB.TXT", "???.TXT", true},
      {"ABCD.TXT", "???.TXT", false},
      {"ABC.TXT", "?*", true},
      {"ABC.TXT", "*?.TXT", false},  // a "?" after a "*" takes nothing
      {"ABC.TXT", "abc.txt", true},
      {"ABC.TXT", "", true},  // the empty pattern is *.*
      {"README", "*.*", true},
      {"README", "*", true},
      {"README", "*.TXT", false},
      {"README", "*.", false},  // a name without a dot has the literal extension "*"
      {"README.DOC", "README", true},
      {"AB.TXT", "A*B.TXT", true},
      {"ABC.TXT", "A*B.TXT", false},
      {"A.TXT", "A*B.TXT", false},
      {"AB.TXT", "AB?X.TXT", false},
      {".", "*.*", true},
      {"..", "*.*", true},
      {".", "*.TXT", false},
      {"..", "*.TXT", false},
      {".", "README.TXT", false},
      {"..", "NOTES", false},
      {".", "*.", true},
      {"..", "*", true},
      {".", "?.?", true},
      {"..", "*.", false},
      {"LONGFILENAME.TXT", "LONGFILEXYZ.TXT", true},  // bases cut to eight
      {"ÇORN.TXT", "çorn.txt", true},                 // accented capitals lower-cased
      {"ÊTE.TXT", "ête.txt", false},  // only those code page 437 pairs with small letters
      // Parts count characters, not bytes.
      {"ÇA.TXT", "?A.TXT", true},
      {"ÉÉÉÉÉÉÉÉX.TXT", "ééééééééY.TXT", true},
      {"A.ÉÉÉX", "A.ÉÉÉ", true},
      {"ÜBER.TXT", "*ER.TXT", true},
      {"É.TXT", "\xA9.TXT", false},  // a byte within a character is no character
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchName(c.Name, c.Pattern), c.Matches) << c.Name << " against " << c.Pattern;
  }
}

// Long names: "*" runs over dots, "?" is one character, the last dot starts
// the extension, and case is folded.
TEST(MatchLongNameTest, WholeNamesWithTheLastDotStartingTheExtension) {
  const MatchCase cases[] = {
      {"ld.so.conf", "*.conf", true},
      {"ld.so.conf", "*.so", false},
      {"a.b.tar.gz", "*.gz", true},
      {"a.b.tar.gz", "*.tar.gz", true},
      {"a.b.c.tar.gz", "*.tar.gz", true},
      {"notes.gz.txt", "*.gz", false},
      {"TODO.TXT", "todo.*", true},
      {"todo.txt", "TODO.*", true},
      {"todo.txt.bak", "todo.*", false},  // its base is todo.txt
      {"CMakeLists.txt", "*.*", true},
      {"Makefile.am-long", "*", true},
      {"no-dot-at-all", "*.*", true},  // an empty extension
      {"no-dot-at-all", "*.", true},
      {"dotted.name", "*.", false},
      {"no-dot-at-all", "no-dot*", true},  // without a dot, the whole name
      {"thirteen.char", "thirteen.cha", false},
      {"thirteen.char", "thirteen.ch?r", true},
      {"thirteen.char", "?hirteen.char", true},
      {"thirteen.char", "??hirteen.char", false},  // "?" is exactly one character
      {"Ünïcödé.txt", "ünïcödé.TXT", true},
      {"日本語.txt", "日本*", true},
      {"emoji-🎉.txt", "*-?.txt", true},  // one character, two columns wide
      {".hidden", "*.*", true},
      {"IMG_20251103_142233.jpg", "*.JPG", true},
      {"IMG_20251103_142233.jpg", "", true},  // the empty pattern is *.*
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchLongName(c.Name, c.Pattern), c.Matches) << c.Name << " against " << c.Pattern;
  }
}

}  // namespace
}  // namespace notix
