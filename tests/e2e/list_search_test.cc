// The list's search key in a real terminal: 500 rows, a word in three
// descriptions and one name.

#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

class E2eListSearchTest : public testing::Test {
 protected:
  E2eListSearchTest() {
    tree.Dir("WORK");
    tree.Dir("state");
    std::string desc;
    for (int i = 1; i <= 500; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%03d.dat", i);
      tree.File(std::string("WORK/") + name);
      std::string text = "description " + std::to_string(i);
      if (i == 100) text = "the Budget for 1994";
      if (i == 250) text = "BUDGET draft";
      if (i == 400) text = "old budget, paid";
      desc += std::string(name) + " " + text + "\r\n";
    }
    tree.File("WORK/xbudget.txt");
    tree.File("WORK/DESCRIPT.ION", desc);
    // Hidden, as NOTIX leaves it: the rows are ".", "..", then the files.
    setxattr(tree.Path("WORK/DESCRIPT.ION").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
    session = std::make_unique<TmuxSession>(
        NOTIX_BINARY, std::vector<std::string>{}, tree.Path("WORK"),
        std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()}},
        tree.Path("state"));
    session->RecordOutput(tree.Path("state/output"));
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
  }

  // The name on the highlighted row of the list (rows 3 to 24).
  std::string CurrentName() {
    const std::string screen = session->CaptureWithColours();
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(screen.substr(start, end - start));
    }
    static const std::regex escapes("\x1B\\[[0-9;]*m");
    for (std::size_t row = 2; row < std::min<std::size_t>(rows.size(), 24); ++row) {
      if (rows[row].find("\x1B[7m") == std::string::npos) continue;
      const std::string text = std::regex_replace(rows[row], escapes, "");
      return text.substr(0, text.find(' '));
    }
    return "";
  }

  // Sends `keys` and waits until the highlight is on `name`.
  bool MovesTo(const std::string& keys, const std::string& name) {
    session->Keys(keys);
    for (int i = 0; i < 100 && CurrentName() != name; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return CurrentName() == name;
  }

  std::size_t Bells() {
    const std::string output = tree.Read("state/output");
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
  }

  TempTree tree;
  std::unique_ptr<TmuxSession> session;
};

TEST_F(E2eListSearchTest, EveryMatchInTurnRoundAgainAndBackWithEsc) {
  ASSERT_TRUE(MovesTo("Down Down Down", "f002.dat")) << session->Capture();
  session->Keys("F7");
  session->Type("budget");
  ASSERT_TRUE(session->WaitFor("Find: budget")) << session->Capture();
  EXPECT_TRUE(MovesTo("", "f100.dat")) << session->Capture();
  // The match is above the prompt, which has the last row to itself.
  EXPECT_EQ(session->Rows().at(24), "Find: budget");
  EXPECT_TRUE(MovesTo("F3", "f250.dat"));
  EXPECT_TRUE(MovesTo("S-F7", "f400.dat"));
  EXPECT_TRUE(MovesTo("F3", "xbudget.txt"));  // by its name
  EXPECT_TRUE(MovesTo("F3", "f100.dat")) << session->Capture();
  EXPECT_TRUE(MovesTo("Escape", "f002.dat")) << session->Capture();
  EXPECT_TRUE(session->WaitForGone("Find: ")) << session->Capture();
  EXPECT_EQ(Bells(), 0u);
}

TEST_F(E2eListSearchTest, NoMatchSaysSoAndAnEditSurvivesTheSearch) {
  session->Keys("Down Down C-y");
  session->Type("kept");
  session->Keys("F7");
  session->Type("quux");
  ASSERT_TRUE(session->WaitFor("Find: quux   not found")) << session->Capture();
  EXPECT_GE(Bells(), 1u);
  EXPECT_EQ(CurrentName(), "f001.dat");
  // Enter keeps the row; a second search finds and keeps another; F10 saves.
  session->Keys("Enter");
  ASSERT_TRUE(session->WaitForGone("Find: ")) << session->Capture();
  session->Keys("F7");
  session->Type("draft");
  ASSERT_TRUE(MovesTo("Enter", "f250.dat")) << session->Capture();
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  const std::string desc = tree.Read("WORK/DESCRIPT.ION");
  EXPECT_TRUE(desc.starts_with("f001.dat kept\r\nf002.dat description 2\r\n"))
      << desc.substr(0, 80);
  EXPECT_NE(desc.find("\r\nf250.dat BUDGET draft\r\n"), std::string::npos);
}

}  // namespace
}  // namespace notix
