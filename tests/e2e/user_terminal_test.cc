// Whole runs in tmux, as a user meets NOTIX on a Linux terminal: the
// shell's history kept, what the program says at its end printed below it,
// the terminal's own paste, Ctrl-L, resizing, a slow link, Ctrl-Z.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/temp_tree.h"
#include "support/tmux_session.h"

namespace notix {
namespace {

using namespace std::chrono_literals;

// The exact top row of the closing banner, compared whole against a line of the shell's history
// after the program ends.
const std::string kBannerTop =
    "\u2554\u2550\u2550\u2550\u2550\u2550\u2550 NOTIX Ver 1.08 "
    "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557";
// Only the banner's bottom-left corner is checked, as a prefix as long as its UTF-8 bytes, so the
// rest of that row may be anything.
const std::string kBannerBottomLeft = "\u255a";
// Printed by the shell after the program ends; a test finds the end of the program's output by it,
// and it must be the last history line.
const std::string kPrompt = "PROMPT>";

// Each test gets a fresh temporary tree holding WORK, the program's working directory, and state,
// which is handed to every session.
class E2eUserTerminalTest : public testing::Test {
 protected:
  E2eUserTerminalTest() {
    tree.Dir("WORK");
    tree.Dir("state");
  }

  // The caller's variables come first and the two fixed ones are then assigned over them, so a
  // test can add variables but never change these two. For example, Env({{"ESCDELAY", "300"}})
  // gives three entries.
  std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const {
    more["NOTIX_DRIVES"] = "C=" + tree.Root();
    more["NOTIX_COUNTRY"] = "001";
    return more;
  }

  // The program in a shell that ran `before` and prints a prompt after it.
  std::unique_ptr<TmuxSession> Start(const std::vector<std::string>& args,
                                     const std::string& before = "", int cols = 80, int rows = 25,
                                     std::map<std::string, std::string> env = {}) {
    // No wait for the list here, so tests expecting the size notice or an early exit call this
    // directly. The program runs inside a shell that first runs `before` and prints kPrompt
    // afterwards.
    return std::make_unique<TmuxSession>(NOTIX_BINARY, args, tree.Path("WORK"), Env(env),
                                         tree.Path("state"), cols, rows,
                                         ShellAround{before, kPrompt});
  }
  // Waits for the header's "F10 saves" so no key arrives before the list is drawn; a timeout is
  // recorded as a failure but the session is still returned.
  std::unique_ptr<TmuxSession> StartList(const std::vector<std::string>& args,
                                         std::map<std::string, std::string> env = {}) {
    auto session = Start(args, "", 80, 25, std::move(env));
    EXPECT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
    return session;
  }

  // Each file holds "x", and all go into WORK.
  void Files(std::initializer_list<const char*> names) {
    for (const char* name : names) tree.File(std::string("WORK/") + name, "x");
  }

  TempTree tree;
};

// The lines from the first that equals `first` to the end.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& first) {
  // If `first` never occurs, find returns end and the result is empty, so callers' size checks
  // fail instead of reading past the end.
  auto start = std::find(lines.begin(), lines.end(), first);
  return std::vector<std::string>(start, lines.end());
}

TEST_F(E2eUserTerminalTest, TheShellsHistoryStaysAndTheBannerFollowsIt) {
  Files({"a.txt"});
  auto session = Start({}, "seq 1 30");
  ASSERT_TRUE(session->WaitFor("F10 saves"));
  // While the list is up its screen must not show the shell's lines, so "30" alone on a line must
  // be absent.
  EXPECT_EQ(session->Capture().find("\n30\n"), std::string::npos)
      << "the list has a screen of its own";
  session->Keys("Escape");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
  std::vector<std::string> lines = From(session->History(), "1");
  // 30 lines from seq, the 8 rows of the banner, then the prompt: 39 lines, the banner at 30 to 37
  // and the prompt at 38.
  ASSERT_EQ(lines.size(), 30u + 8u + 1u) << session->Capture();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(lines[i], std::to_string(i + 1));
  EXPECT_EQ(lines[30], kBannerTop);
  EXPECT_EQ(lines[37].substr(0, kBannerBottomLeft.size()), kBannerBottomLeft);
  EXPECT_EQ(lines[38], kPrompt);
  // The banner in its own colours; the prompt in the terminal's.
  const std::string colours = session->CaptureWithColours();
  // Standard SGR colours: 36 on 44 is cyan on blue, 97 on 46 bright white on cyan, and 39 with 49
  // the terminal's defaults.
  EXPECT_NE(colours.find("\x1b[36m\x1b[44m\u2554"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[97m\x1b[46m NOTIX Ver 1.08 "), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1b[39m\x1b[49m" + kPrompt), std::string::npos) << colours;
  EXPECT_EQ(session->SttyAfter(), session->SttyBefore());
}

TEST_F(E2eUserTerminalTest, TheUsageTextFollowsTheShellsLines) {
  // "/?" prints the usage text and exits with 5.
  auto session = Start({"/?"}, "seq 1 10");
  EXPECT_EQ(session->WaitForExit(), 5);
  std::vector<std::string> lines = From(session->History(), "1");
  // 10 shell lines, 14 usage lines ending in a blank one at index 23, and the prompt at index 24.
  ASSERT_EQ(lines.size(), 10u + 14u + 1u) << session->Capture();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lines[i], std::to_string(i + 1));
  EXPECT_EQ(lines[10], "NOTIX Version 1.08");
  EXPECT_EQ(lines[11], "USAGE: NOTIX [/12 | /24] [d:][path][filespec] [; filespec] [;..]");
  EXPECT_EQ(lines[22], "     /12  Use 12 hour time (e.g., 10:35p)");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], kPrompt);
}

TEST_F(E2eUserTerminalTest, AMessageRaisedWhileTheListIsUpIsPrintedAfterTheEnd) {
  std::string lines;
  // 1024 records already; a description for a.txt would make a 1025th, so the save must fail with
  // 199 and leave the file byte for byte.
  for (int i = 0; i < 1024; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  tree.File("WORK/DESCRIPT.ION", lines);
  Files({"a.txt"});
  auto session = Start({"*.txt"}, "echo before");
  ASSERT_TRUE(session->WaitFor("F10 saves"));
  session->Type("new");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 199);  // a failed save is a failure
  // What was typed follows, so that it is not lost.
  // The report names the file as the host spells it, wrapped at 80 columns.
  const std::string report =
      "NOTIX: failure 199 (it would hold more than 1024 records) while saving " +
      tree.Path("WORK/DESCRIPT.ION");
  // The messages follow the shell's line in this order: the limit notice, the failure report split
  // at 80 columns, then the unsaved description as name and text.
  EXPECT_EQ(From(session->History(), "before"),
            (std::vector<std::string>{"before", "NOTIX: Cannot accept more than 1024 files.",
                                      report.substr(0, 80), report.substr(80),
                                      "NOTIX: the descriptions you changed were not saved; here "
                                      "they are:",
                                      "a.txt new", kPrompt}));
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), lines);
}

TEST_F(E2eUserTerminalTest, APasteLandsInTheCurrentDescriptionAsTypedText) {
  Files({"a.txt", "b.txt", "c.txt", "d.txt"});
  tree.File("WORK/DESCRIPT.ION", "d.txt keep\r\n");
  auto session = StartList({"*.txt"});
  // Escape first closes the description open at the start, so the two Downs make c.txt current.
  session->Keys("Escape");
  session->Keys("Down");
  session->Keys("Down");
  // The line breaks in the paste arrive as blanks.
  session->Paste("alpha\nbeta\ngamma");
  ASSERT_TRUE(session->WaitFor("alpha beta gamma")) << session->Capture();
  std::vector<std::string> rows = session->Rows();
  EXPECT_EQ(rows[4].substr(0, 5), "c.txt");
  EXPECT_EQ(rows[4].substr(39), "alpha beta gamma");
  // Cursor is (column, row) counted from 1: column 40 plus the 16 pasted characters gives 56, and
  // rows[4] is row 5.
  EXPECT_EQ(session->Cursor(), std::make_pair(56, 5)) << "still in the third row's description";
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "d.txt keep\r\nc.txt alpha beta gamma\r\n");
}

TEST_F(E2eUserTerminalTest, CtrlLRepairsWhatAnotherProgramWroteOverTheList) {
  Files({"a.txt", "b.txt"});
  auto session = StartList({"*.txt"});
  const std::string before = session->Capture();
  const auto cursor = session->Cursor();
  // Bytes reach the terminal without passing through the program, so only Ctrl-L can restore the
  // screen and cursor exactly as they were.
  session->WriteFromOutside("\r\n\n  written from outside  \r\n");
  ASSERT_TRUE(session->WaitFor("written from outside"));
  session->Keys("C-l");
  ASSERT_TRUE(session->WaitForGone("written from outside")) << session->Capture();
  EXPECT_EQ(session->Capture(), before);
  EXPECT_EQ(session->Cursor(), cursor);
  session->Type("z");  // typing goes where the cursor shows
  ASSERT_TRUE(session->WaitFor("z"));
  // Index 39 is column 40 counted from 1, where the first row's description starts.
  EXPECT_EQ(session->Rows()[2].substr(39, 1), "z");
  session->Keys("Escape");
  session->Keys("Escape");
  EXPECT_EQ(session->WaitForExit(), 0);
}

TEST_F(E2eUserTerminalTest, TheListFollowsTheTerminalsSizeAndLosesNothing) {
  // 45 files, f101 to f145; Ctrl-PgDn then puts f145 on the bottom row.
  for (int i = 101; i <= 145; ++i) tree.File("WORK/f" + std::to_string(i) + ".txt", "");
  auto session = StartList({"*.txt"});
  session->Keys("Escape");
  session->Keys("C-NPage");  // the last item, on the bottom row
  session->Type("typ");
  ASSERT_TRUE(session->WaitFor("typ"));

  session->Resize(100, 40);
  // 40 rows leave 38 for the list below the header and path rows, so the top is f145 minus 37,
  // f108; the cursor column is 40 plus 3 for "typ".
  ASSERT_TRUE(session->WaitFor("f108.txt")) << session->Capture();
  std::vector<std::string> rows = session->Rows();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows[2].substr(0, 8), "f108.txt");  // 38 rows of the list
  EXPECT_EQ(rows[39].substr(0, 8), "f145.txt");
  EXPECT_EQ(rows[39].substr(39), "typ");
  EXPECT_EQ(session->Cursor(), std::make_pair(43, 40));

  // Below 80 by 12 the notice replaces the list; the later checks show "typ" survives it.
  session->Resize(70, 10);
  ASSERT_TRUE(session->WaitFor("The terminal must have at least 80 columns and 12 rows."))
      << session->Capture();

  session->Resize(80, 25);
  // 25 rows leave 23 list rows, so the top is f145 minus 22, f123.
  ASSERT_TRUE(session->WaitFor("f123.txt")) << session->Capture();
  rows = session->Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].find(" \u2191,\u2193,PgUp"), 0u) << "the header stays";
  EXPECT_EQ(rows[2].substr(0, 8), "f123.txt");  // 23 rows of the list
  EXPECT_EQ(rows[24].substr(0, 8), "f145.txt");
  EXPECT_EQ(rows[24].substr(39), "typ");
  EXPECT_EQ(session->Cursor(), std::make_pair(43, 25));

  session->Type("ed");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "f145.txt typed\r\n");
}

TEST_F(E2eUserTerminalTest, StartedTooSmallTheListWaitsBehindTheNoticeAndCountsWhatIsLeftOut) {
  // The dot-file is counted in the path row's "(1 hidden)" but never listed.
  Files({"a.txt", "b.txt", ".notes.txt"});  // a dot-file: hidden, left out
  auto session = Start({"*.txt"}, "", 60, 10);
  ASSERT_TRUE(session->WaitFor("The terminal must have at least 80 columns and 12 rows."))
      << session->Capture();
  session->Type("abc");
  session->Keys("Down");
  // The pause gives the program time to act on the keys before the screen is checked for the list.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(session->Capture().find("a.txt"), std::string::npos) << session->Capture();

  session->Resize(80, 25);
  ASSERT_TRUE(session->WaitFor("F10 saves")) << session->Capture();
  const std::vector<std::string> rows = session->Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[1].substr(0, 2), "c:") << rows[1];
  // The path row is padded to the full 80 columns with the hidden count at its right end.
  EXPECT_TRUE(rows[1].size() == 80 && rows[1].ends_with(" (1 hidden)")) << rows[1];
  EXPECT_EQ(rows[2].substr(0, 5), "a.txt");
  EXPECT_EQ(session->Capture().find("abc"), std::string::npos) << "nothing typed under the notice";
  EXPECT_EQ(session->Cursor(), std::make_pair(40, 3)) << "the first row still current";
  session->Type("ok");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt ok\r\n");
}

TEST_F(E2eUserTerminalTest, EscThenUpTypedQuicklyAreTwoKeys) {
  Files({"a.txt", "b.txt"});
  auto session = StartList({"*.txt"});
  session->Keys("Down");
  session->Type("q");
  ASSERT_TRUE(session->WaitFor("q"));
  // All four bytes in one write: the first Esc must be taken alone, undoing the q on b.txt, and
  // the second starts the Up sequence Esc [ A.
  session->SendBytes("1b 1b 5b 41");  // Esc, Up: the q undone, the first row current
  session->Type("z");
  session->Keys("F10");
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt z\r\n");
}

// Each round rewrites the files and removes the description file so it starts as the first did.
TEST_F(E2eUserTerminalTest, WithEscDelayADownSplitOverASlowLinkMovesDown) {
  // 150 ms between the pieces is more than the default pause: only
  // ESCDELAY keeps the pieces together then.
  for (auto gap : {50ms, 150ms}) {
    SCOPED_TRACE(std::to_string(gap.count()) + " ms apart");
    tree.File("WORK/a.txt", "x");
    tree.File("WORK/b.txt", "x");
    std::filesystem::remove(tree.Path("WORK/DESCRIPT.ION"));
    // ESCDELAY at 300 ms is longer than either gap, so Esc [ B must still be read as one Down.
    auto session = StartList({"*.txt"}, {{"ESCDELAY", "300"}});
    session->Type("x");
    ASSERT_TRUE(session->WaitFor("x"));
    for (const char* piece : {"1b", "5b", "42"}) {  // Esc [ B
      session->SendBytes(piece);
      std::this_thread::sleep_for(gap);
    }
    // Longer than ESCDELAY, so any Esc still waiting has been settled before the cursor is read.
    std::this_thread::sleep_for(400ms);
    // Row 4 is the second entry, b.txt: the Down was taken and nothing typed there.
    EXPECT_EQ(session->Cursor(), std::make_pair(40, 4)) << session->Capture();
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0);
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt x\r\n");
  }
}

TEST_F(E2eUserTerminalTest, WithTheDefaultDelayADownSplitAfterItsEscNeitherTypesNorQuits) {
  // 150 ms after the Esc is past the default pause. With the description
  // closed the Esc would end the list: it waits the further moment, and the
  // key is Down. With it open the Esc closes it, and the late rest is
  // dropped, not typed.
  const struct {
    const char* what;
    bool closeFirst;
    std::pair<int, int> cursor;
  } cases[] = {{"closed", true, {40, 4}}, {"open", false, {40, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree.File("WORK/a.txt", "x");
    tree.File("WORK/b.txt", "x");
    std::filesystem::remove(tree.Path("WORK/DESCRIPT.ION"));
    auto session = StartList({"*.txt"});
    session->Type("q");
    ASSERT_TRUE(session->WaitFor("q"));
    if (c.closeFirst) session->SendBytes("1b");
    // Long enough that the first Esc is taken alone before the next one arrives.
    std::this_thread::sleep_for(300ms);
    session->SendBytes("1b");
    std::this_thread::sleep_for(150ms);
    session->SendBytes("5b 42");  // [ B
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(session->Cursor(), c.cursor) << session->Capture();
    session->Type("z");
    session->Keys("F10");
    EXPECT_EQ(session->WaitForExit(), 0);
    const std::string row = c.closeFirst ? "b.txt" : "a.txt";
    EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), row + " z\r\n");
  }
}

// A job-control shell is needed for Ctrl-Z and fg; the program is its job, so the banner's
// appearance stands for its exit.
TEST_F(E2eUserTerminalTest, CtrlZHandsTheTerminalToTheShellAndFgBringsTheListBack) {
  Files({"a.txt", "b.txt"});
  // An interactive shell, with job control.
  TmuxPane shell("-i", 80, 25);
  std::string command = "cd " + ShellQuote(tree.Path("WORK")) + " && ";
  // With no extras Env gives only the two fixed variables, set as assignments for this one
  // command.
  for (const auto& [key, value] : Env()) command += key + "=" + ShellQuote(value) + " ";
  // The quotes keep the shell from expanding the pattern, so the program receives *.txt itself.
  command += ShellQuote(NOTIX_BINARY) + " '*.txt'";
  shell.Type("echo history line");
  shell.Keys("Enter");
  shell.Type(command);
  shell.Keys("Enter");
  ASSERT_TRUE(shell.WaitFor("F10 saves")) << shell.Capture();
  shell.Type("ab");
  ASSERT_TRUE(shell.WaitFor("ab"));
  const std::string list = shell.Capture();

  shell.Keys("C-z");
  ASSERT_TRUE(shell.WaitForGone("F10 saves")) << shell.Capture();
  // After Ctrl-Z the shell's own screen, with its earlier line, must be back.
  EXPECT_NE(shell.Capture().find("history line"), std::string::npos) << shell.Capture();

  shell.Type("fg");
  shell.Keys("Enter");
  ASSERT_TRUE(shell.WaitFor("F10 saves")) << shell.Capture();
  EXPECT_EQ(shell.Capture(), list) << "the whole list again";
  shell.Type("c");
  shell.Keys("F10");
  ASSERT_TRUE(shell.WaitFor("NOTIX Ver 1.08")) << shell.Capture();
  // "c" is added to the "ab" typed before the suspension.
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt abc\r\n");
}

}  // namespace
}  // namespace notix
