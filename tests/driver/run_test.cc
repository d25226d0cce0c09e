// Whole runs in-process: the main sequence from the command line to the
// termination handler, on a real directory, with the in-memory screen and a
// scripted keyboard.

#include "driver/run.h"

#include <gtest/gtest.h>

#include "codepage/escape.h"
#include "support/dos_double.h"
#include "support/dos_fixture.h"
#include "support/ending_text.h"
#include "support/scripted_keys.h"
#include "support/temp_drives.h"

namespace notix {
namespace {

class RunTest : public testing::Test, public DosFixture {
 protected:
  struct Outcome {
    int exitCode;
    std::string report;
    bool cleanedUp;
  };

  Outcome Run(Dos& through, std::vector<KeyCode> keys, std::vector<std::string> args = {"*.txt"}) {
    std::vector<KeyEvent> script;
    for (KeyCode key : keys) script.push_back({key, false});
    ScriptedKeys source(script, ScriptedKeys::Pace::kOneByOne);
    Keyboard keyboard(source);
    screen.AllowDrawing(true);
    Outcome outcome{-1, "", false};
    Facilities facilities{
        .Dos = through,
        .Screen = screen,
        .Keyboard = &keyboard,
        .Utf8 = true,
        .WriteReport = [&](std::string_view line) { outcome.report += std::string(line) + "\n"; },
        .CleanUp = [&] { outcome.cleanedUp = true; }};
    outcome.exitCode = RunNotix(args, facilities);
    return outcome;
  }

  std::string Row(int row) const { return screen.RowText(row); }
  // What the ending leaves on the user's screen, line by line.
  std::vector<std::string> Ending() const { return EndingText(screen); }

  Screen screen{25, 0x07};
};

KeyCode Char(char c) { return static_cast<KeyCode>(static_cast<unsigned char>(c)); }

// The banner's top row.
const std::string kBannerTop = "╔══════ NOTIX Ver 1.08 ═══════╗";

TEST_F(RunTest, EscQuitsWithoutWritingAndEndsWithTheBanner) {
  tree.File("WORK/a.txt");
  Outcome outcome = Run(*dos, {kKeyEsc, kKeyEsc});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.cleanedUp);
  EXPECT_EQ(outcome.report, "");
  EXPECT_FALSE(tree.Exists("WORK/DESCRIPT.ION"));
  EXPECT_EQ(Row(1), kBannerTop + std::string(49, ' '));
  EXPECT_EQ(Row(10), std::string(80, ' '));
  // The banner's eight rows are what the user's screen gets, in colour.
  std::vector<std::string> ending = Ending();
  ASSERT_EQ(ending.size(), 8u);
  EXPECT_EQ(ending[0], kBannerTop);
  EXPECT_EQ(ending[7], "╚═════════════════════════════╝");
  EXPECT_EQ(screen.EndingLines()[1][1], (Cell{' ', 0x11}));
}

TEST_F(RunTest, F10SavesTheEditedRows) {
  tree.File("WORK/a.txt");
  tree.File("WORK/b.txt");
  Outcome outcome = Run(*dos, {Char('h'), Char('i'), kKeyDown, kKeyF10});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt hi\r\n");
  EXPECT_EQ(screen.At(1, 1).Ch, U'╔');
}

TEST_F(RunTest, TooManyRecordsWhileSavingLandOnTheListScreen) {
  std::string lines;
  for (int i = 0; i < MaxEntries; ++i) lines += "x" + std::to_string(i) + " d\r\n";
  tree.File("WORK/DESCRIPT.ION", lines);
  for (const char* name : {"WORK/a.txt", "WORK/b.txt", "WORK/c.txt"}) tree.File(name);
  Outcome outcome = Run(*dos, {Char('n'), kKeyF10});
  // A save that failed is a failure: the code stays, and what was typed follows.
  EXPECT_EQ(outcome.exitCode, 199);
  EXPECT_EQ(outcome.report,
            "NOTIX: failure 199 (it would hold more than 1024 records) while saving " +
                tree.Path("WORK/DESCRIPT.ION") + "\n" +
                "NOTIX: the descriptions you changed were not saved; here they are:\n"
                "a.txt n\n");
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), lines);
  // The list screen is still there; the message starts at the cursor (where
  // the editor left it, after the typed "n") and wraps within the list's
  // window.
  EXPECT_EQ(Row(1).substr(0, 8), " ↑,↓");
  EXPECT_EQ(Row(3).substr(0, 5), "a.txt");
  EXPECT_EQ(Row(3).substr(39), "nNOTIX: Cannot accept more than 1024 file");
  EXPECT_EQ(Row(4).substr(0, 5), "s.txt");  // "s." over the start of b.txt
  // The user's screen gets the message alone, in one line.
  EXPECT_EQ(Ending(), (std::vector<std::string>{"NOTIX: Cannot accept more than 1024 files."}));
}

TEST_F(RunTest, WriteProtectedAndFullDisksWhileSaving) {
  tree.File("WORK/a.txt");
  tree.File("WORK/DESCRIPT.ION", "a.txt old\r\n");
  {
    DosDouble readOnly(*dos);
    readOnly.FailCall(DosOp::kReplaceFile, 1, EROFS);
    readOnly.FailReplaceAt(ReplaceStep::kCreating);
    Outcome outcome = Run(readOnly, {Char('n'), kKeyF10});
    EXPECT_EQ(outcome.exitCode, 150);
    // The message stands alone; what was typed follows it on standard error.
    EXPECT_EQ(outcome.report,
              "NOTIX: the descriptions you changed were not saved; here they are:\n"
              "a.txt nold\n");
    EXPECT_EQ(Row(1).substr(0, 27), "NOTIX: Disk write-protected");
    EXPECT_EQ(Row(2), std::string(80, ' '));
    EXPECT_EQ(Ending(), (std::vector<std::string>{"NOTIX: Disk write-protected"}));
  }
  {
    DosDouble full(*dos);
    full.FailCall(DosOp::kReplaceFile, 1, ENOSPC);
    Outcome outcome = Run(full, {Char('n'), kKeyF10});
    EXPECT_EQ(outcome.exitCode, 101);
    EXPECT_EQ(
        outcome.report.rfind("NOTIX: failure 101 (No space left on device) while writing ", 0), 0u)
        << outcome.report;
    EXPECT_NE(outcome.report.find("\na.txt nold\n"), std::string::npos) << outcome.report;
    EXPECT_EQ(screen.At(1, 1).Ch, U'╔');  // the banner, then the report
  }
  EXPECT_EQ(tree.Read("WORK/DESCRIPT.ION"), "a.txt old\r\n");
}

TEST_F(RunTest, AFailureReportShowsControlCharactersAsTheListDoes) {
  tree.Dir("WORK/esc\x1b[31m");
  tree.File("WORK/esc\x1b[31m/a.txt");
  PosixDos inEsc(DriveOn('C', tree.Root(), tree.Path("WORK/esc\x1b[31m")),
                 CountrySource{std::nullopt, "C"});
  DosDouble full(inEsc);
  full.FailCall(DosOp::kReplaceFile, 1, ENOSPC);
  Outcome outcome = Run(full, {Char('n'), kKeyF10});
  EXPECT_EQ(outcome.exitCode, 101);
  EXPECT_EQ(outcome.report.find('\x1b'), std::string::npos) << outcome.report;
  EXPECT_NE(outcome.report.find("esc\u2190[31m"), std::string::npos) << outcome.report;
}

TEST_F(RunTest, TheUnsavedDescriptionsAreEscapedAndReadBackAsTheirBytes) {
  tree.File("WORK/a.txt");
  // A code page 437 file (0x9B, a cent sign, is no UTF-8) whose description
  // holds a title sequence, a tab and a backslash.
  const std::string old =
      "\x1b]2;owned\x07 \x9b"
      "1m\tback\\slash";
  tree.File("WORK/DESCRIPT.ION", "a.txt " + old + "\r\n");
  DosDouble full(*dos);
  full.FailCall(DosOp::kReplaceFile, 1, ENOSPC);
  Outcome outcome = Run(full, {Char('n'), kKeyF10});
  EXPECT_EQ(outcome.exitCode, 101);
  const std::string escaped = "a.txt n\\x1B]2;owned\\x07 \\x9B1m\\tback\\\\slash\n";
  ASSERT_GE(outcome.report.size(), escaped.size());
  EXPECT_EQ(outcome.report.substr(outcome.report.size() - escaped.size()), escaped)
      << outcome.report;
  EXPECT_EQ(UnescapeBytes(escaped.substr(0, escaped.size() - 1)), "a.txt n" + old);
}

TEST_F(RunTest, MessagesBeforeTheListAreOrdinaryLines) {
  std::string plain;
  screen.SetPlainSink([&](std::string_view text) { plain += text; });
  Outcome outcome = Run(*dos, {}, {"*.xyz"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(plain, "NOTIX: File(s) not found - c:\\work\\*.xyz\n");
  EXPECT_FALSE(screen.Drawing());
}

TEST_F(RunTest, TheUsageTextNeverTakesTheTerminalOver) {
  std::string plain;
  screen.SetPlainSink([&](std::string_view text) { plain += text; });
  Outcome outcome = Run(*dos, {}, {"/?"});
  EXPECT_EQ(outcome.exitCode, 5);
  EXPECT_FALSE(screen.Drawing());
  std::vector<std::string> ending = Ending();
  ASSERT_EQ(ending.size(), 14u);
  EXPECT_EQ(ending[0], "NOTIX Version 1.08");
  EXPECT_EQ(ending[12], "     /12  Use 12 hour time (e.g., 10:35p)");
  EXPECT_EQ(ending[13], "");
  EXPECT_EQ(plain, "");
}

}  // namespace
}  // namespace notix
