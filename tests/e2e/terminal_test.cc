// Whole runs in a real terminal: the program in tmux, typed at and read
// back, on real directories.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

class E2eTerminalTest : public testing::Test {
 protected:
  E2eTerminalTest() {
    tree.Dir("WORK");
    tree.Dir("state");
  }

  std::unique_ptr<TmuxSession> Start(const std::vector<std::string>& args = {}, int rows = 25,
                                     const std::vector<std::string>& runAs = {},
                                     const std::string& program = NOTIX_BINARY) {
    std::vector<std::string> command = runAs;
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    auto session = std::make_unique<TmuxSession>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
        tree.Path("WORK"),
        std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()},
                                           {"NOTIX_COUNTRY", "001"}},
        tree.Path("state"), 80, rows);
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    return session;
  }

  void Files(std::initializer_list<const char*> names) {
    for (const char* name : names) tree.File(std::string("WORK/") + name, "x");
  }

  TempTree tree;
};

TEST_F(E2eTerminalTest, StartsWithTheFirstDescriptionOpenOnColumn40) {
  Files({"a.txt", "b.txt"});
  auto session = Start({"*.txt"});
  std::vector<std::string> rows = session->Rows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            " \u2191,\u2193,PgUp,PgDn,Ctrl-PgUp,Ctrl-PgDn to select     Esc quits    F10 saves");
  EXPECT_EQ(rows[1], "c:\\work\\*.txt");
  EXPECT_EQ(rows[2].substr(0, 5), "a.txt");
  EXPECT_EQ(session->Cursor(), std::make_pair(40, 3));
  // The header and the current row in reverse (black on light grey): the
  // terminal's own colours in reverse video, as the start colours are its
  // own.
  std::string colours = session->CaptureWithColours();
  const std::string header = colours.substr(0, colours.find("\u2191"));
  EXPECT_NE(header.find("\x1b[7m"), std::string::npos) << colours;
  EXPECT_EQ(colours.find("\x1b[47m"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[39m\x1b[49mc:\\work\\*.txt\n\x1b[7ma.txt"), std::string::npos)
      << colours;
  EXPECT_NE(colours.find("\x1b[39m\x1b[49mb.txt"), std::string::npos) << colours;
  session->Keys("Escape");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(E2eTerminalTest, TypingMovingAndF10WriteTheExactFile) {
  Files({"a.txt", "b.txt", "c.txt"});
  tree.File("WORK/DESCRIPT.ION", "B.TXT old b\r\nzz.txt not listed\n");
  auto session = Start({"*.txt"});
  session->Type("first");
  session->Keys("Down");
  session->Keys("Down");
  session->Type("new ");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  // Only the new records are written; the other lines stay as they were.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "B.TXT old b\r\n"
            "zz.txt not listed\n"
            "a.txt first\r\n"
            "c.txt new\r\n");
  // The banner stands at the top of the cleared screen, the prompt below it.
  std::vector<std::string> rows = session->Rows();
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(rows[0],
            "\u2554\u2550\u2550\u2550\u2550\u2550\u2550 NOTIX Ver 1.08 "
            "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557");
  EXPECT_EQ(rows[7].substr(0, 3), "\u255a");
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
}

TEST_F(E2eTerminalTest, EscTwiceQuitsAndWritesNothing) {
  Files({"a.txt"});
  auto session = Start();
  session->Type("typed");
  session->Keys("Escape");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_FALSE(tree.Exists("WORK/DESCRIPT.ION"));
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
  EXPECT_TRUE(session->WaitFor("NOTIX Ver 1.08"));
}

TEST_F(E2eTerminalTest, CopyAndPasteWithControlAndShiftedKeys) {
  Files({"a.txt", "b.txt", "c.txt", "d.txt"});
  tree.File("WORK/DESCRIPT.ION", "a.txt alpha words\r\nc.txt gamma delta\r\n");
  auto session = Start({"*.txt"});
  session->Keys("C-c");  // copy "alpha words"
  session->Keys("Down");
  session->Keys("C-p");  // paste on b.txt
  session->Keys("Down");
  session->Keys("C-Right");
  session->Keys("S-DC");  // Shift-Del: "gamma " kept, the rest deleted
  session->Keys("Down");
  session->Keys("C-IC");  // Ctrl-Ins copies the empty description of d.txt
  session->Keys("Up");
  session->Keys("Up");
  session->Keys("S-IC");  // Shift-Ins pastes it over b.txt
  session->Keys("M-F4");  // Alt-F4 saves
  EXPECT_EQ(session->WaitForExit(), 0);
  // b.txt and d.txt end as empty as they began: no record for them.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"),
            "a.txt alpha words\r\n"
            "c.txt gamma\r\n");
}

TEST_F(E2eTerminalTest, ScrollingAHundredEntries) {
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i + 1);
    tree.File(std::string("WORK/") + name, "");
  }
  auto session = Start({"*.txt"});
  session->Keys("Escape");
  session->Keys("PageDown");
  ASSERT_TRUE(session->WaitFor("f024.txt"));
  std::vector<std::string> rows = session->Rows();
  EXPECT_EQ(rows[2].substr(0, 8), "f002.txt");
  EXPECT_EQ(rows[24].substr(0, 8), "f024.txt");
  EXPECT_EQ(session->Cursor(), std::make_pair(40, 25));
  session->Keys("C-NPage");
  ASSERT_TRUE(session->WaitFor("f100.txt"));
  rows = session->Rows();
  EXPECT_EQ(rows[2].substr(0, 8), "f078.txt");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(E2eTerminalTest, AFiftyRowTerminalShowsFortyEightRows) {
  for (int i = 0; i < 60; ++i) tree.File("WORK/f" + std::to_string(100 + i) + ".txt", "");
  auto session = Start({"*.txt"}, 50);
  std::vector<std::string> rows = session->Rows();
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[49].substr(0, 8), "f147.txt");
  session->Keys("Escape");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(E2eTerminalTest, SignalsEndTheRunWithoutWritingAndRestoreTheTerminal) {
  Files({"a.txt"});
  const std::string old = "a.txt kept\r\n";
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    tree.File("WORK/DESCRIPT.ION", old);
    auto session = Start({"*.txt"});
    session->Type("changed");
    ASSERT_TRUE(session->WaitFor("changedkept"));
    std::string pid = session->ProgramPid();
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(kill(std::stoi(pid), sig), 0);
    EXPECT_EQ(session->WaitForExit(), 128 + sig) << sig;
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old) << sig;
    EXPECT_EQ(session->SttyAfter(), session->SttyBefore()) << sig;
  }
}

TEST_F(E2eTerminalTest, SavingIntoADirectoryThatIsNotWritableKeepsTheOldFile) {
  Files({"a.txt"});
  const std::string old = "a.txt kept\r\n";
  tree.File("WORK/DESCRIPT.ION", old);
  // Root may write anywhere: the program then runs as nobody, from a copy
  // that nobody may run wherever the build stands.
  std::vector<std::string> runAs;
  std::string program = NOTIX_BINARY;
  if (geteuid() == 0) {
    runAs = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    chmod(tree.Root().c_str(), 0755);
    program = tree.Path("notix");
    std::filesystem::copy_file(NOTIX_BINARY, program);
    chmod(program.c_str(), 0755);
  }
  chmod(tree.Path("WORK").c_str(), 0555);
  auto session = Start({"*.txt"}, 25, runAs, program);
  session->Type("changed ");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 5);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), old);
  EXPECT_TRUE(session->WaitFor("NOTIX Ver 1.08"));  // the banner, not the usage text
  // Nothing may be created beside it: the file itself was to be written. The
  // path as the host spells it, cut where the terminal's line ends.
  const std::string report =
      "NOTIX: failure 5 (Permission denied) while opening, to write it in place, " +
      tree.Path("WORK/DESCRIPT.ION");
  EXPECT_TRUE(session->WaitFor(report.substr(0, 80))) << session->Capture();
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
}

TEST_F(E2eTerminalTest, MessagesBeforeTheScreenIsDrawnAreOrdinaryLines) {
  auto session = std::make_unique<TmuxSession>(
      NOTIX_BINARY, std::vector<std::string>{"*.xyz"}, tree.Path("WORK"),
      std::map<std::string, std::string>{{"NOTIX_DRIVES", "C=" + tree.Root()}}, tree.Path("state"));
  EXPECT_EQ(session->WaitForExit(), 0);
  std::vector<std::string> rows = session->Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "NOTIX: File(s) not found - c:\\work\\*.xyz");
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
}

}  // namespace
}  // namespace notix
