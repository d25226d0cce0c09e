#include "driver/run.h"

#include <new>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/text.h"
#include "codepage/cp437.h"
#include "driver/command_line.h"
#include "driver/end_run.h"
#include "driver/termination.h"
#include "list/list_session.h"

namespace notix {
namespace {

// The state of one run, from the command line to the end.
struct RunState {
  explicit RunState(Facilities& f) : facilities(f), StartAttr(f.screen.TextAttr()) {}

  Facilities& facilities;
  uint8_t StartAttr;
  DateTimeSettings settings;
  CommandLine commandLine;
  Catalogue catalogue;
};

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Without a terminal the list cannot run: each row is written as the list
// would show it, and nothing is saved.
void WriteListing(RunState& run) {
  const EntryTable& rows = run.catalogue.entries;
  for (int i = 1; i <= rows.Count(); ++i) {
    run.facilities.writeListing(
        Cp437ToDisplay(WithoutTrailingBlanks(rows[i].Line), run.facilities.utf8));
  }
}

[[noreturn]] void MainSequence(const std::vector<std::string>& args, RunState& run) {
  Facilities& f = run.facilities;
  std::optional<ListSession> list;
  if (f.keyboard != nullptr) {
    list.emplace(f.screen, *f.keyboard, run.catalogue.entries, run.StartAttr);
    list->SetUpListColors();
    list->SetUpEditor();
  }
  run.commandLine = ReadCommandLine(f.dos, args, run.settings);
  const CommandLine& paths = run.commandLine;
  run.catalogue.listingOnly = !list.has_value();
  BuildCatalogue(f.dos, paths.ScanPath, paths.PatternList, paths.DescFilePath, run.settings,
                 run.catalogue);
  if (!list) {
    WriteListing(run);
    EndRun(kEndOrdinary);
  }
  if (list->ShowListScreen(paths.FullSpec) == ListOutcome::Save) {
    WriteDescFile(f.dos, paths.DescFilePath, run.catalogue.entries, run.catalogue.descs,
                  run.catalogue.descFile);
  }
  f.screen.SetWindow(1, 1, Screen::kColumns, f.screen.Rows());
  f.screen.ClearWindow();
  f.screen.SetTextAttr(run.StartAttr);
  EndRun(kEndOrdinary);
}

RunEnding EndingOf(const std::vector<std::string>& args, RunState& run) {
  try {
    MainSequence(args, run);
  } catch (const RunEnding& ending) {
    return ending;
  } catch (const std::bad_alloc&) {
    return RunEnding(kEndOutOfMemory, FailureLocation{"allocating memory", "", "out of memory"});
  }
}

}  // namespace

int RunNotix(const std::vector<std::string>& args, Facilities& facilities) {
  RunState run(facilities);
  RunEnding ending = EndingOf(args, run);
  if (ending.signal != 0) {
    // A signal ends the run at once: nothing is written or shown.
    if (facilities.cleanUp) facilities.cleanUp();
    return ending.code;
  }
  int exitCode = TerminationHandler(
      ending, TerminationContext{facilities.screen, run.StartAttr, run.commandLine.FullSpec,
                                 facilities.keyboard != nullptr});
  if (facilities.cleanUp) facilities.cleanUp();
  if (ending.location && facilities.writeReport) facilities.writeReport(FailureReport(ending));
  return exitCode;
}

}  // namespace notix
