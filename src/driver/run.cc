#include "driver/run.h"

#include <new>
#include <optional>

#include "catalogue/catalogue.h"
#include "codepage/cp437.h"
#include "driver/command_line.h"
#include "driver/termination.h"
#include "ending/run_ending.h"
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
  bool saving = false;  // the ending came while the description file was being saved
};

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The line that says how many entries of `listDir` were not listed for
// their names, so that a file missing from the listing is no mystery.
std::string NamesLeftOutNotice(std::size_t count, const std::string& listDir) {
  if (count == 1) return "NOTIX: 1 entry of " + listDir + " left out: its name is not a DOS name";
  return "NOTIX: " + std::to_string(count) + " entries of " + listDir +
         " left out: their names are not DOS names";
}

// Without a terminal the list cannot run: each row is written as the list
// would show it, and nothing is saved.
void WriteListing(RunState& run) {
  const EntryTable& rows = run.catalogue.entries;
  for (int i = 1; i <= rows.Count(); ++i) {
    run.facilities.writeListing(
        Cp437ToDisplay(WithoutTrailingBlanks(rows[i].Line), run.facilities.utf8));
  }
  Facilities& f = run.facilities;
  if (const std::size_t leftOut = f.dos.HeldNamesLeftOut(); leftOut > 0 && f.writeReport) {
    f.writeReport(NamesLeftOutNotice(leftOut, Cp437ToDisplay(run.commandLine.ListDir, f.utf8)));
  }
}

// The rows the user changed, for a file in the encoding it was read in;
// host names are UTF-8 in a UTF-8 locale.
std::vector<DescChange> Changes(const RunState& run) {
  return ChangedDescriptions(run.catalogue.entries, run.catalogue.descEncoding,
                             run.facilities.utf8 ? Encoding::kUtf8 : Encoding::kCp437);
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
  HoldListDirectory(f.dos, paths);
  run.catalogue.listingOnly = !list.has_value();
  run.catalogue.encodingChoice = EncodingChoice{f.forcedEncoding, f.utf8};
  BuildCatalogue(f.dos, paths.ScanPath, paths.PatternList, paths.DescFilePath, run.settings,
                 run.catalogue);
  if (!list) {
    WriteListing(run);
    EndRun(EndCode::kOrdinary);
  }
  if (list->ShowListScreen(paths.FullSpec) == ListOutcome::Save) {
    run.saving = true;
    WriteDescFile(f.dos, paths.DescFilePath, Changes(run), run.catalogue.descEncoding);
    run.saving = false;
  }
  f.screen.SetWindow(1, 1, Screen::kColumns, f.screen.Rows());
  f.screen.ClearWindow();
  f.screen.SetTextAttr(run.StartAttr);
  EndRun(EndCode::kOrdinary);
}

// A save that failed must not lose what was typed: the changed
// descriptions go to standard error, one line each in the file's own form.
void WriteUnsavedChanges(const RunState& run, Facilities& facilities) {
  const std::vector<std::string> lines = ChangeLines(Changes(run));
  if (lines.empty() || !facilities.writeReport) return;
  facilities.writeReport("NOTIX: the descriptions you changed were not saved; here they are:");
  for (const std::string& line : lines) facilities.writeReport(line);
}

RunEnding EndingOf(const std::vector<std::string>& args, RunState& run) {
  try {
    MainSequence(args, run);
  } catch (const RunEnding& ending) {
    return ending;
  } catch (const std::bad_alloc&) {
    return RunEnding(EndCode::kOutOfMemory,
                     FailureLocation{"allocating memory", "", "out of memory"});
  }
}

}  // namespace

int RunNotix(const std::vector<std::string>& args, Facilities& facilities) {
  RunState run(facilities);
  RunEnding ending = EndingOf(args, run);
  if (ending.Code == EndCode::kSignal) {
    // A signal ends the run at once: nothing is written or shown.
    if (facilities.cleanUp) facilities.cleanUp();
    return ending.Number();
  }
  int exitCode = TerminationHandler(
      ending, TerminationContext{facilities.screen, run.StartAttr, run.commandLine.FullSpec,
                                 facilities.keyboard != nullptr});
  if (facilities.cleanUp) facilities.cleanUp();
  if (ending.Location && facilities.writeReport) {
    // A path may hold control characters: they are shown as the list shows
    // them, never sent to the terminal as they are.
    facilities.writeReport(Cp437ToDisplay(FailureReport(ending), facilities.utf8));
  }
  if (run.saving) WriteUnsavedChanges(run, facilities);
  return exitCode;
}

}  // namespace notix
