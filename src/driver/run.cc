#include "driver/run.h"

#include <new>
#include <optional>

#include "catalogue/catalogue.h"
#include "codepage/cp437.h"
#include "codepage/escape.h"
#include "dos/host_names.h"
#include "driver/command_line.h"
#include "driver/termination.h"
#include "ending/run_ending.h"
#include "list/list_session.h"
#include "list/row_layout.h"

namespace notix {
namespace {

// The state of one run, from the command line to the end. The types are
// written in full where a field bears its type's name.
struct RunState {
  explicit RunState(notix::Facilities& f) : Facilities(f), StartAttr(f.Screen.TextAttr()) {}

  notix::Facilities& Facilities;
  uint8_t StartAttr;
  DateTimeSettings Settings;
  notix::CommandLine CommandLine;
  notix::Catalogue Catalogue;
  bool Saving = false;  // the ending came while the description file was being saved
};

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The line that says how many entries of `listDir` were not listed for
// being hidden, so that a file missing from the listing is no mystery.
std::string HiddenNotice(std::size_t count, const std::string& listDir) {
  const std::string what =
      count == 1 ? "1 hidden entry" : std::to_string(count) + " hidden entries";
  return "NOTIX: " + what + " of " + listDir +
         " not listed: names beginning with a dot, and hidden or system files";
}

// Without a terminal the list cannot run: each row is written as the list
// would show it, in blocks of many rows, and nothing is saved.
void WriteListing(RunState& run) {
  constexpr std::size_t kBlock = 64 * 1024;
  Facilities& f = run.Facilities;
  const EntryTable& rows = run.Catalogue.Rows;
  std::string block;
  for (int i = 1; i <= rows.Count(); ++i) {
    block += Utf8ToDisplay(WithoutTrailingBlanks(ShownRow(rows[i])), f.Utf8);
    block += '\n';
    if (block.size() >= kBlock || i == rows.Count()) {
      f.WriteListing(block);
      block.clear();
    }
  }
  if (const std::size_t hidden = run.Catalogue.HiddenCount; hidden > 0 && f.WriteReport) {
    f.WriteReport(HiddenNotice(hidden, Cp437ToDisplay(run.CommandLine.ListDir, f.Utf8)));
  }
}

// The rows the user changed, for a file in the encoding it was read in;
// host names are UTF-8 in a UTF-8 locale.
std::vector<DescChange> Changes(const RunState& run) {
  return ChangedDescriptions(run.Catalogue.Rows, run.Catalogue.DescEncoding,
                             run.Facilities.Utf8 ? Encoding::kUtf8 : Encoding::kCp437);
}

[[noreturn]] void MainSequence(const CommandArguments& args, RunState& run) {
  Facilities& f = run.Facilities;
  std::optional<ListSession> list;
  if (f.Keyboard != nullptr) {
    list.emplace(f.Screen, *f.Keyboard, run.Catalogue.Rows, run.StartAttr);
    list->SetUpListColors();
    list->SetUpEditor();
    // The file's encoding is known once the catalogue is built.
    list->SetDescriptionCharFilter(
        [&run](char32_t ch) { return CanHold(run.Catalogue.DescEncoding, ch); });
  }
  run.CommandLine = ReadCommandLine(f.Dos, args, run.Settings);
  const CommandLine& paths = run.CommandLine;
  run.Catalogue.ListingOnly = !list.has_value();
  run.Catalogue.ChoiceOfEncoding = EncodingChoice{f.ForcedEncoding, f.Utf8};
  run.CommandLine.DescFile = BuildCatalogue(f.Dos, paths.ScanPath, paths.PatternList,
                                            paths.DescFilePath, run.Settings, run.Catalogue);
  if (!list) {
    WriteListing(run);
    EndRun(EndCode::kOrdinary);
  }
  list->SetHiddenCount(run.Catalogue.HiddenCount);
  if (list->ShowListScreen(paths.FullSpec) == ListOutcome::Save) {
    run.Saving = true;
    WriteDescFile(f.Dos, paths.DescFile, Changes(run), run.Catalogue.DescEncoding);
    run.Saving = false;
  }
  f.Screen.SetWindow(1, 1, f.Screen.Rows(), f.Screen.Columns());
  f.Screen.ClearWindow();
  f.Screen.SetTextAttr(run.StartAttr);
  EndRun(EndCode::kOrdinary);
}

// A save that failed must not lose what was typed: the changed
// descriptions go to standard error, one line each in the file's own form,
// escaped as all machine output is (a pasted ESC never reaches the terminal).
void WriteUnsavedChanges(const RunState& run, Facilities& facilities) {
  const std::vector<std::string> lines = ChangeLines(Changes(run));
  if (lines.empty() || !facilities.WriteReport) return;
  facilities.WriteReport("NOTIX: the descriptions you changed were not saved; here they are:");
  for (const std::string& line : lines) {
    facilities.WriteReport(EscapeBytes(line, run.Catalogue.DescEncoding));
  }
}

RunEnding EndingOf(const CommandArguments& args, RunState& run) {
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

int RunNotix(const CommandArguments& args, Facilities& facilities) {
  RunState run(facilities);
  RunEnding ending = EndingOf(args, run);
  if (ending.Code == EndCode::kSignal) {
    // A signal ends the run at once: nothing is shown, but what a save it
    // stopped did not write.
    if (facilities.CleanUp) facilities.CleanUp();
    if (run.Saving) WriteUnsavedChanges(run, facilities);
    return ending.Number();
  }
  // The screen takes UTF-8.
  const std::string fullSpec = Cp437ToUtf8(run.CommandLine.FullSpec);
  int exitCode = TerminationHandler(
      ending, TerminationContext{.Screen = facilities.Screen,
                                 .StartAttr = run.StartAttr,
                                 .FullSpec = fullSpec,
                                 .BannerShown = facilities.Keyboard != nullptr,
                                 .Saving = run.Saving,
                                 .ListFull = run.Catalogue.Rows.Count() == MaxEntries});
  if (facilities.CleanUp) facilities.CleanUp();
  if (ending.Location && facilities.WriteReport) {
    // A path may hold control characters: they are shown as the list shows
    // them, never sent to the terminal as they are.
    facilities.WriteReport(HostTextForDisplay(FailureReport(ending), facilities.Utf8));
  }
  if (run.Saving) WriteUnsavedChanges(run, facilities);
  return exitCode;
}

int RunNotix(const std::vector<std::string>& args, Facilities& facilities) {
  return RunNotix(CommandArguments{.Arguments = args}, facilities);
}

}  // namespace notix
