// The bytes a whole run sends to its terminal, seen exactly on a
// pseudo-terminal: the list on the alternate screen with bracketed paste
// on, and at every ending the user's screen, modes and cursor shape back,
// with what the ending says written below what was there.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "support/pty_program.h"
#include "support/temp_tree.h"
#include "term/terminal_replay.h"

namespace notix {
namespace {

constexpr std::string_view kAlternateOn = "\x1b[?1049h";
constexpr std::string_view kAlternateOff = "\x1b[?1049l";
constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kUsersCursor = "\x1b[0 q";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

struct Ending {
  std::string name;
  std::function<void(PtyProgram&)> act;
  int exitCode;  // kAnyFailure: the host's error code, whatever it is
  bool banner;   // the exit banner is left at the cursor
};

constexpr int kAnyFailure = -2;

TEST(E2eEndingBytesTest, EveryEndingGivesTheUserTheirScreenBack) {
  const std::vector<Ending> endings = {
      {"Esc Esc", [](PtyProgram& p) { p.Type("\x1b"); }, 0, true},
      {"F10", [](PtyProgram& p) { p.Type("\x1b[21~"); }, 0, true},
      {"SIGTERM", [](PtyProgram& p) { kill(p.Pid(), SIGTERM); }, 128 + SIGTERM, false},
      {"a failure while saving", [](PtyProgram& p) { p.Type("x\x1b[21~"); }, kAnyFailure, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    TempTree tree;
    tree.Dir("WORK");
    // More files than rows: the list reaches the bottom row.
    for (int i = 0; i < 30; ++i) tree.File("WORK/f" + std::to_string(i) + ".txt", "x");
    // A directory where the description file should be cannot be replaced.
    if (ending.exitCode == kAnyFailure) tree.Dir("WORK/DESCRIPT.ION");
    PtyProgram program(NOTIX_BINARY, {"*.txt"}, tree.Path("WORK"),
                       {{"NOTIX_DRIVES", "C=" + tree.Root()}, {"ESCDELAY", "50"}});
    ASSERT_TRUE(program.WaitForOutput("F10 saves"));
    if (ending.name == "Esc Esc") program.Type("\x1b");  // the first closes the description
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ending.act(program);
    const int exitCode = program.WaitForExit();
    const std::string out = program.Output();
    if (ending.exitCode == kAnyFailure) {
      EXPECT_NE(exitCode, 0);
      ASSERT_NE(out.find("NOTIX: failure"), std::string::npos);
      EXPECT_LT(out.find("NOTIX Ver 1.08"), out.find("NOTIX: failure")) << "the report follows";
    } else {
      EXPECT_EQ(exitCode, ending.exitCode);
    }

    // At start: the alternate screen and bracketed paste, before anything
    // is drawn.
    const std::size_t firstClear = out.find(kClear);
    ASSERT_NE(firstClear, std::string::npos);
    EXPECT_LT(out.find(kAlternateOn), firstClear);
    EXPECT_LT(out.find(kPasteOn), firstClear);
    EXPECT_LT(out.find(kAlternateOn), out.find(kDeviceAttributesQuery));
    EXPECT_LT(out.find(kDeviceAttributesQuery), firstClear) << "the queries before the drawing";

    // At the end: paste off, the user's cursor shape, the user's screen,
    // and nothing of the start attribute's grey on black.
    const std::size_t end = out.rfind(kPasteOff);
    ASSERT_NE(end, std::string::npos);
    ASSERT_GT(end, out.find("Esc quits    F10 saves"));
    const std::string tail = out.substr(end);
    EXPECT_NE(tail.find(kUsersCursor), std::string::npos);
    EXPECT_NE(tail.find(kAlternateOff), std::string::npos);
    EXPECT_EQ(tail.find("\x1b[2 q"), std::string::npos);
    EXPECT_EQ(tail.find("37;40"), std::string::npos);
    EXPECT_EQ(tail.find("\x1b[37m\x1b[40m"), std::string::npos);

    // Replayed, the terminal ends on the user's screen with its modes off;
    // what the ending says stands at its top, where the cursor was.
    replay::ReplayTerminal replay(25, 80);
    replay.Feed(out);
    EXPECT_TRUE(replay.Errors().empty()) << replay.Errors()[0];
    EXPECT_FALSE(replay.AlternateScreen());
    EXPECT_FALSE(replay.BracketedPaste());
    EXPECT_EQ(replay.AlternateRowsScrolledOff(), 0) << "nothing for the user's history";
    EXPECT_EQ(replay.CursorStyle(), 0);
    if (!ending.banner) {
      EXPECT_EQ(replay.At(1, 1).Ch, U'?') << "nothing written";
    } else {
      EXPECT_EQ(replay.At(1, 1).Ch, U'\u2554');
      EXPECT_EQ(replay.At(1, 1).Fg, 6);
      EXPECT_EQ(replay.At(1, 1).Bg, 4);
      EXPECT_EQ(replay.At(1, 40).Fg, -1);
    }
  }
}

}  // namespace
}  // namespace notix
