// Text beyond ASCII typed into the real program in tmux (a UTF-8
// terminal): saved in the description file's own encoding, and refused with
// the bell where that encoding cannot hold it.

#include <gtest/gtest.h>

#include <string>

#include "support/list_in_tmux.h"

namespace notix {
namespace {

class E2eUnicodeTextTest : public ListInTmuxTest {
 protected:
  E2eUnicodeTextTest() : ListInTmuxTest({"a.txt", "b.txt", "c.txt"}) {}
};

TEST_F(E2eUnicodeTextTest, TypedTextGoesIntoAUtf8FileAsUtf8) {
  auto session = Start("a.txt caf\xC3\xA9\r\n");
  EXPECT_TRUE(session->WaitFor("café")) << session->Capture();
  session->Keys("Down");
  session->Type("Ünïcödé ½ ░ ß");
  session->Keys("Down");
  session->Paste("pasted ½\nÜber");  // the line break a blank
  EXPECT_TRUE(session->WaitFor("pasted ½ Über")) << session->Capture();
  EXPECT_NE(session->Capture().find("Ünïcödé ½ ░ ß"), std::string::npos) << session->Capture();
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(Bells(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt caf\xC3\xA9\r\nb.txt Ünïcödé ½ ░ ß\r\nc.txt pasted ½ Über\r\n");
}

TEST_F(E2eUnicodeTextTest, ACodePage437FileRefusesTheEuroWithTheBell) {
  // 0x82 is é in code page 437 and no UTF-8: the file is code page 437.
  auto session = Start("a.txt caf\x82\r\n");
  EXPECT_TRUE(session->WaitFor("café")) << session->Capture();
  session->Keys("Down");
  session->Type("5 €");
  session->Type(" é");
  EXPECT_TRUE(session->WaitFor("5  é")) << session->Capture();
  EXPECT_EQ(Bells(), 1);
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt caf\x82\r\nb.txt 5  \x82\r\n");
}

// The catalogue keeps code page 437 characters until it keeps UTF-8 text
// itself: until then the list refuses what that code page lacks, even for
// a UTF-8 file, and this test cannot pass.
TEST_F(E2eUnicodeTextTest, CjkAndPunctuationGoIntoAUtf8File) {
  auto session = Start("a.txt caf\xC3\xA9\r\n");
  session->Keys("Down");
  session->Type("日本語のテキスト");
  session->Keys("Down");
  session->Type("€ – “quotes”");
  EXPECT_TRUE(session->WaitFor("€ – “quotes”")) << session->Capture();
  EXPECT_NE(session->Capture().find("日本語のテキスト"), std::string::npos);
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(Bells(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt caf\xC3\xA9\r\nb.txt 日本語のテキスト\r\nc.txt € – “quotes”\r\n");
}

}  // namespace
}  // namespace notix
