#include "driver/termination.h"

#include "driver/end_run.h"
#include "driver/end_screens.h"

namespace notix {
namespace {

constexpr std::string_view kProgramName = "NOTIX";

void ClearWholeScreen(Screen& screen) {
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows());
  screen.ClearWindow();
}

void WriteMessage(Screen& screen, std::string_view message) {
  screen.Write(kProgramName);
  screen.WriteLine(message);
}

}  // namespace

int TerminationHandler(RunEnding& ending, const TerminationContext& context) {
  Screen& screen = context.screen;
  // What follows is left for the user's own screen, below the shell's
  // history: "clearing the screen" clears the list's screen only.
  screen.BeginEnding();
  int exitCode = ending.code;
  switch (ending.code) {
    case kEndNoEditorRoom:
    case kEndNoListWindow:
    case kEndOutOfMemory:
      screen.WriteLine("Insufficient Memory");
      break;
    case kEndDirNotFound:
      WriteMessage(screen, ": Directory not found - " + context.FullSpec);
      break;
    case kEndNoFiles:
      WriteMessage(screen, ": File(s) not found - " + context.FullSpec);
      exitCode = 0;
      break;
    case kEndTooMany:
      WriteMessage(screen, ": Cannot accept more than 1024 files.");
      exitCode = 0;
      break;
    case kEndNotReady:
      ClearWholeScreen(screen);
      WriteMessage(screen, ": Drive not ready");
      ending.location.reset();
      break;
    case kEndWriteProtected:
      ClearWholeScreen(screen);
      WriteMessage(screen, ": Disk write-protected");
      ending.location.reset();
      break;
    default:
      // Code 5 shows the usage screen only for a help request or a malformed
      // command line; a host failure that maps to 5 (access denied) is
      // reported like any other failure.
      if (ending.code == kEndUsage && !ending.location) {
        UsageScreen(screen);
        break;
      }
      ClearWholeScreen(screen);
      if (context.bannerShown) ExitBanner(screen);
      break;
  }
  screen.SetTextAttr(context.StartAttr);
  return exitCode;
}

std::string FailureReport(const RunEnding& ending) {
  std::string report = std::string(kProgramName) + ": failure " + std::to_string(ending.code);
  if (ending.location) {
    report += " (" + ending.location->hostWords + ") while " + ending.location->action;
    if (!ending.location->path.empty()) report += " " + ending.location->path;
  }
  return report;
}

}  // namespace notix
