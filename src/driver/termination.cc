#include "driver/termination.h"

#include "driver/end_screens.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr std::string_view kProgramName = "NOTIX";

void ClearWholeScreen(Screen& screen) {
  screen.SetWindow(1, 1, screen.Rows(), Screen::kColumns);
  screen.ClearWindow();
}

void WriteMessage(Screen& screen, std::string_view message) {
  screen.Write(kProgramName);
  screen.WriteLine(message);
}

// The host failures whose message stands alone, without a failure report.
const char* StandAloneMessage(int dosError) {
  switch (dosError) {
    case 150:
      return ": Disk write-protected";
    case 152:
      return ": Drive not ready";
    default:
      return nullptr;
  }
}

}  // namespace

int TerminationHandler(RunEnding& ending, const TerminationContext& context) {
  Screen& screen = context.screen;
  // What follows is left for the user's own screen, below the shell's
  // history: "clearing the screen" clears the list's screen only.
  screen.BeginEnding();
  int exitCode = ending.Number();
  switch (ending.code) {
    case EndCode::kNoEditorRoom:
    case EndCode::kNoListWindow:
    case EndCode::kOutOfMemory:
      screen.WriteLine("Insufficient Memory");
      break;
    case EndCode::kDirNotFound:
      WriteMessage(screen, ": Directory not found - " + context.FullSpec);
      break;
    case EndCode::kNoFiles:
      WriteMessage(screen, ": File(s) not found - " + context.FullSpec);
      exitCode = 0;
      break;
    case EndCode::kTooMany:
      WriteMessage(screen, ": Cannot accept more than 1024 files.");
      exitCode = 0;
      break;
    case EndCode::kUsage:
      UsageScreen(screen);
      break;
    case EndCode::kHostFailure:
      if (const char* message = StandAloneMessage(ending.dosError)) {
        ClearWholeScreen(screen);
        WriteMessage(screen, message);
        ending.location.reset();
        break;
      }
      [[fallthrough]];
    default:
      ClearWholeScreen(screen);
      if (context.bannerShown) ExitBanner(screen);
      break;
  }
  screen.SetTextAttr(context.StartAttr);
  return exitCode;
}

std::string FailureReport(const RunEnding& ending) {
  std::string report = std::string(kProgramName) + ": failure " + std::to_string(ending.Number());
  if (ending.location) {
    report += " (" + ending.location->hostWords + ") while " + ending.location->action;
    if (!ending.location->path.empty()) report += " " + ending.location->path;
  }
  return report;
}

}  // namespace notix
