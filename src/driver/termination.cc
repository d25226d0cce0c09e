#include "driver/termination.h"

#include "driver/end_screens.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr std::string_view kProgramName = "NOTIX";
constexpr std::string_view kNarrowingHint =
    "A pattern lists fewer of them, for example: notix '*.jpg'";

void ClearWholeScreen(Screen& screen) {
  screen.SetWindow(1, 1, screen.Rows(), screen.Columns());
  screen.ClearWindow();
}

void WriteMessage(Screen& screen, std::string_view message) {
  screen.Write(kProgramName);
  screen.WriteLine(message);
}

// The host failures whose message stands alone, without a failure report.
const char* StandAloneMessage(DosError error) {
  switch (error) {
    case DosError::kWriteProtected:
      return ": Disk write-protected";
    case DosError::kDriveNotReady:
      return ": Drive not ready";
    default:
      return nullptr;
  }
}

}  // namespace

int TerminationHandler(RunEnding& ending, const TerminationContext& context) {
  Screen& screen = context.Screen;
  // What follows is left for the user's own screen, below the shell's
  // history: "clearing the screen" clears the list's screen only.
  screen.BeginEnding();
  int exitCode = ending.Number();
  switch (ending.Code) {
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
      // A save that failed so is a failure, whatever the list's own limit
      // answers; too many entries of the directory are not.
      if (context.Saving) break;
      if (context.ListFull) screen.WriteLine(kNarrowingHint);
      exitCode = 0;
      break;
    case EndCode::kUsage:
      UsageScreen(screen);
      break;
    case EndCode::kHostFailure:
      if (const char* message = StandAloneMessage(ending.DosError)) {
        ClearWholeScreen(screen);
        WriteMessage(screen, message);
        ending.Location.reset();
        break;
      }
      [[fallthrough]];
    default:
      ClearWholeScreen(screen);
      if (context.BannerShown) ExitBanner(screen);
      break;
  }
  screen.SetTextAttr(context.StartAttr);
  return exitCode;
}

std::string FailureReport(const RunEnding& ending) {
  std::string report = std::string(kProgramName) + ": failure " + std::to_string(ending.Number());
  if (ending.Location) {
    report += " (" + ending.Location->HostWords + ") while " + ending.Location->Action;
    if (!ending.Location->Path.empty()) report += " " + ending.Location->Path;
  }
  return report;
}

}  // namespace notix
