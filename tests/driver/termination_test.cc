/*
 * Tests TerminationHandler, which turns a RunEnding into an exit code and shows its message
 * through the TerminationContext's Screen. Console builds that context around a Screen whose plain
 * output is collected in a string. With drawing on, Console first paints a list screen, narrows
 * the window and moves the cursor. Tests can then check whether the handler cleared the screen,
 * where a message lands, and whether the ordinary end draws its banner. The cases cover plain
 * output without a terminal, the usage text, host failures that keep or drop their location, and
 * the banner box.
 */
#include "driver/termination.h"

#include <gtest/gtest.h>

#include "ending/run_ending.h"

namespace notix {
namespace {

// The spec that the directory-not-found and no-files messages echo, as in "Directory not found -
// c:\work\*.xyz".
const std::string kFullSpec = "c:\\work\\*.xyz";

// A screen whose plain output is captured, optionally already drawing (as
// on a terminal after the list screen was shown, where the banner is shown).
struct Console {
  explicit Console(bool drawing) : screen(25, 0x07), drawing(drawing) {
    // Every plain write is appended, so a test compares the whole output of one run.
    screen.SetPlainSink([this](std::string_view text) { plain += text; });
    if (drawing) {
      screen.AllowDrawing(true);
      screen.ClearWindow();
      // Row 10 holds known text, so a test can see a clear as all blanks there, and row 7, where
      // the cursor goes, is where a message is expected.
      screen.WriteAt(10, 1, "list screen", 0x70);
      screen.SetWindow(3, 1, 20, 80);
      screen.MoveCursor(7, 1);
    }
  }
  // BannerShown follows drawing, so only a drawing console expects the banner. StartAttr defaults
  // to 0x07, and a test passes 0x1F to see the handler restore it.
  TerminationContext Context(uint8_t startAttr = 0x07) {
    return {
        .Screen = screen, .StartAttr = startAttr, .FullSpec = kFullSpec, .BannerShown = drawing};
  }
  Screen screen;
  bool drawing;
  std::string plain;
};

TEST(TerminationHandlerTest, MessagesAndExitCodesWithoutATerminal) {
  const FailureLocation where{"writing", "c:\\x", "words"};
  const struct {
    RunEnding ending;
    const char* output;
    int exitCode;
  } cases[] = {
      {RunEnding(EndCode::kNoEditorRoom), "Insufficient Memory\n", 1},
      {RunEnding(EndCode::kNoListWindow), "Insufficient Memory\n", 2},
      {RunEnding(EndCode::kOutOfMemory), "Insufficient Memory\n", 203},
      {RunEnding(EndCode::kDirNotFound), "NOTIX: Directory not found - c:\\work\\*.xyz\n", 3},
      {RunEnding(EndCode::kNoFiles), "NOTIX: File(s) not found - c:\\work\\*.xyz\n", 0},
      {RunEnding(EndCode::kTooMany), "NOTIX: Cannot accept more than 1024 files.\n", 0},
      {RunEnding::HostFailure(DosError::kDriveNotReady, where), "NOTIX: Drive not ready\n", 152},
      {RunEnding::HostFailure(DosError::kWriteProtected, where), "NOTIX: Disk write-protected\n",
       150},
      {RunEnding(EndCode::kOrdinary), "", 0},  // the banner is left out without a terminal
      {RunEnding::HostFailure(DosError::kWriteFault, where), "", 101},
      // Not the memory message of code 2.
      {RunEnding::HostFailure(DosError::kFileNotFound, where), "", 2},
  };
  // A fresh Console for each case keeps one case's output out of the next. The exit code is
  // streamed to name the failing case.
  for (const auto& c : cases) {
    Console console(false);
    // The handler can change the ending, since it drops Location for some failures, so each case
    // works on a copy.
    RunEnding ending = c.ending;
    EXPECT_EQ(TerminationHandler(ending, console.Context()), c.exitCode) << c.exitCode;
    EXPECT_EQ(console.plain, c.output) << c.exitCode;
  }
}

TEST(TerminationHandlerTest, HelpShowsTheUsageTextButAccessDeniedDoesNot) {
  Console help(false);
  RunEnding usage(EndCode::kUsage);
  EXPECT_EQ(TerminationHandler(usage, help.Context()), 5);
  EXPECT_EQ(help.plain.rfind("NOTIX Version 1.08\nUSAGE: NOTIX [/12 | /24] ", 0), 0u);
  EXPECT_EQ(std::count(help.plain.begin(), help.plain.end(), '\n'), 14);

  Console denied(false);
  RunEnding failure = RunEnding::HostFailure(
      DosError::kAccessDenied,
      FailureLocation{"writing", "c:\\work\\DESCRIPT.ION", "Permission denied"});
  EXPECT_EQ(TerminationHandler(failure, denied.Context()), 5);
  EXPECT_EQ(denied.plain, "");
  // Access denied keeps its location, unlike write-protected and not-ready, so FailureReport can
  // name the step, the path and the error text.
  ASSERT_TRUE(failure.Location);
  EXPECT_EQ(FailureReport(failure),
            "NOTIX: failure 5 (Permission denied) while writing c:\\work\\DESCRIPT.ION");
}

TEST(TerminationHandlerTest, WriteProtectedAndNotReadyClearAndDropTheLocation) {
  for (DosError error : {DosError::kWriteProtected, DosError::kDriveNotReady}) {
    // The exit code is the DosError's own value, 150 for write-protected and 152 for not ready, as
    // the table above shows.
    const int code = static_cast<int>(error);
    Console console(true);
    RunEnding ending =
        RunEnding::HostFailure(error, FailureLocation{"writing", "c:\\x", "Read-only file system"});
    EXPECT_EQ(TerminationHandler(ending, console.Context()), code);
    EXPECT_FALSE(ending.Location);
    std::string expected = code == 150 ? "NOTIX: Disk write-protected" : "NOTIX: Drive not ready";
    EXPECT_EQ(console.screen.RowText(1).substr(0, expected.size()), expected);
    // Row 10 held "list screen", so all blanks proves the screen was cleared before the message.
    EXPECT_EQ(console.screen.RowText(10), std::string(80, ' '));  // the list is gone
  }
}

TEST(TerminationHandlerTest, MessagesLandAtTheCursorOnTheScreenAsFound) {
  Console console(true);
  RunEnding ending(EndCode::kTooMany);
  EXPECT_EQ(TerminationHandler(ending, console.Context(0x1F)), 0);
  EXPECT_EQ(console.screen.RowText(7).substr(0, 42), "NOTIX: Cannot accept more than 1024 files.");
  // A message at the cursor leaves the list screen in place.
  EXPECT_EQ(console.screen.RowText(10).substr(0, 11), "list screen");  // not cleared
  EXPECT_EQ(console.screen.TextAttr(), 0x1F);                          // StartAttr again
}

TEST(TerminationHandlerTest, OrdinaryEndDrawsTheBannerAtTheTopLeft) {
  Console console(true);
  RunEnding ending(EndCode::kOrdinary);
  EXPECT_EQ(TerminationHandler(ending, console.Context()), 0);
  const Screen& s = console.screen;
  EXPECT_EQ(s.At(1, 1).Ch, U'╔');
  EXPECT_EQ(s.At(1, 31).Ch, U'╗');
  EXPECT_EQ(s.At(8, 1).Ch, U'╚');
  EXPECT_EQ(s.At(8, 31).Ch, U'╝');
  EXPECT_EQ(s.At(4, 1).Ch, U'║');
  EXPECT_EQ(s.At(1, 1).Attr, 0x13);
  // The box characters take three bytes each in UTF-8: 15 of them make 45 bytes, plus 16 ASCII
  // bytes gives 61 bytes for the 31 columns.
  EXPECT_EQ(s.RowText(1).substr(0, 61), "╔══════ NOTIX Ver 1.08 ═══════╗");
  EXPECT_EQ(s.At(1, 8).Attr, 0x3F);
  EXPECT_EQ(s.At(1, 24).Ch, U'═');
  EXPECT_EQ(s.At(7, 30).Attr, 0x11);  // blank inside
  EXPECT_EQ(s.At(1, 32).Ch, ' ');
  EXPECT_EQ(s.RowText(10), std::string(80, ' '));  // the screen was cleared
  // The window stays at the box's inside.
  EXPECT_EQ(s.CurrentWindow().Left, 2);
  EXPECT_EQ(s.CurrentWindow().Top, 2);
  EXPECT_EQ(s.CurrentWindow().Right, 30);
  EXPECT_EQ(s.CurrentWindow().Bottom, 8);
  // The text attribute goes back to StartAttr, 0x07 by default, after the banner's colours.
  EXPECT_EQ(s.TextAttr(), 0x07);
}

}  // namespace
}  // namespace notix
