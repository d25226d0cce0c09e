#include "driver/describe.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <variant>

#include "catalogue/desc_file.h"
#include "dos/host_errors.h"
#include "dos/host_names.h"
#include "driver/comment_attribute_commands.h"
#include "driver/describe_batch.h"
#include "driver/script_text.h"
#include "driver/termination.h"

namespace notix {
namespace {

constexpr int kFileProblem = 1;
constexpr int kMalformed = 2;
constexpr std::string_view kUsage =
    "usage: notix --get FILE...  |  notix --set FILE TEXT  |  notix --remove FILE...  |  "
    "notix --set-from FILE";
constexpr std::string_view kStandardInput = "-";
// The output goes out in blocks of about this size, never a line at a time.
constexpr std::size_t kOutputBlock = 64 * 1024;

// One file a command names, by the host path given: its directory by the
// bytes before the last "/", its name the bytes after it, never read as a
// DOS path (a backslash or a colon is part of the name). A directory given
// with a trailing "/" is that directory.
struct Target {
  std::string Arg;        // as given
  HeldFile File;          // located once
  std::string DosName;    // its name as text
  bool CaseTwin = false;  // another entry differs from it only in case
  bool Refused = false;   // a description file
  bool Exists = false;    // something stands under its name
  // Its directory among Targets::Directories; none for a path that names
  // no file (empty, or the host root), or a refused one.
  std::optional<std::size_t> Directory;
};

// A directory of the files named, with its description file.
struct TargetDirectory {
  HeldFile DescFile;
  std::vector<std::size_t> Members;  // the files named in it, in the order given
};

struct Targets {
  std::vector<Target> Files;                 // in the order given
  std::vector<TargetDirectory> Directories;  // in the order first named
};

// The files `paths` name, located together and grouped by directory: each
// directory is opened once, its description file located once, and read
// once for the case twins of all its files.
Targets Locate(const std::vector<std::string>& paths, DescribeFacilities& f) {
  Targets targets;
  std::vector<std::string> located;
  std::vector<std::size_t> which;
  for (const std::string& path : paths) {
    Target& target = targets.Files.emplace_back();
    target.Arg = path;
    target.Refused = NamesDescFile(path);
    if (target.Refused) continue;
    located.push_back(path);
    which.push_back(targets.Files.size() - 1);
  }
  std::vector<HeldFile> files = f.Dos.LocateHostFiles(located);
  std::unordered_map<const DosFilePlace*, std::size_t> byPlace;
  std::vector<HeldFile> held;  // the files in a directory, asked about their case twins together
  std::vector<std::size_t> heldWhich;
  for (std::size_t k = 0; k < files.size(); ++k) {
    Target& target = targets.Files[which[k]];
    target.File = std::move(files[k]);
    if (target.File.HostName.empty()) continue;
    target.DosName = DecodeText(target.File.HostName, HostEncoding(f)).Text;
    target.Exists = f.Dos.Inspect(target.File) != FileKind::kMissing;
    const auto [at, added] = byPlace.try_emplace(target.File.Place.get(), byPlace.size());
    if (added) targets.Directories.push_back({f.Dos.LocateBeside(target.File, kDescFileName), {}});
    targets.Directories[at->second].Members.push_back(which[k]);
    target.Directory = at->second;
    held.push_back(target.File);
    heldWhich.push_back(which[k]);
  }
  const std::vector<bool> twins = f.Dos.CaseTwinsOf(held);
  for (std::size_t k = 0; k < held.size(); ++k) targets.Files[heldWhich[k]].CaseTwin = twins[k];
  return targets;
}

DescKey KeyOf(const Target& target, const DescribeFacilities& f) {
  return KeyForHostName(target.File.HostName, HostEncoding(f), target.CaseTwin);
}

// `text` (in `from`) in `encoding`; nothing when it holds a character the
// encoding cannot hold, or one that would end the line.
std::optional<std::string> TextIn(std::string_view text, Encoding from, Encoding encoding) {
  if (BreaksRecordLine(text)) return std::nullopt;
  if (from == encoding) {
    Utf8Checker checker;
    for (char c : text) checker.Feed(static_cast<uint8_t>(c));
    if (from == Encoding::kUtf8 && !checker.Valid()) return std::nullopt;
    return std::string(text);
  }
  const DecodedText decoded = DecodeText(text, from);
  if (!decoded.Lossless) return std::nullopt;
  return EncodeText(decoded.Text, encoding);
}

// The records of a description file for a command to look up. A file of
// more records than the list can hold is read by neither.
DescIndex IndexOf(std::string_view bytes, Encoding encoding) {
  DescIndex index(bytes, encoding);
  if (index.Records() > static_cast<std::size_t>(MaxEntries)) EndRun(EndCode::kTooMany);
  return index;
}

constexpr std::string_view kNoSuchFile = "no such file";
constexpr std::string_view kRefused = "a description file takes no description";

// --get: a line for each file in the order given, its description after a
// tab, or its name alone when it has none; --set-from takes these lines
// back as they are.
int Get(const std::vector<std::string>& files, DescribeFacilities& f, ScriptOutput& out) {
  const Targets targets = Locate(files, f);
  // Each file's line, or the report that stands in its place.
  struct Answer {
    std::string Text;
    bool Report = false;
  };
  std::vector<std::optional<Answer>> answers(files.size());
  int exitCode = 0;
  const auto report = [&](std::size_t i, std::string_view why) {
    answers[i] = Answer{"NOTIX: " + Escaped(files[i], f) + ": " + std::string(why), true};
    exitCode = kFileProblem;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (targets.Files[i].Refused) report(i, kRefused);
    if (!targets.Files[i].Refused && !targets.Files[i].Directory) report(i, kNoSuchFile);
  }
  // The answers go out in order as soon as all before them are known.
  std::size_t written = 0;
  const auto writeKnown = [&] {
    for (; written < answers.size() && answers[written]; ++written) {
      if (answers[written]->Report) {
        out.Report(answers[written]->Text);
      } else {
        out.Line(answers[written]->Text);
      }
    }
  };
  writeKnown();
  for (const TargetDirectory& dir : targets.Directories) {
    const std::string bytes = ReadDescBytes(dir.DescFile, f);
    const Encoding encoding = EncodingOf(bytes, ChoiceOf(f));
    DescIndex index = IndexOf(bytes, encoding);
    for (std::size_t i : dir.Members) {
      const Target& target = targets.Files[i];
      if (!target.Exists) {
        report(i, kNoSuchFile);
        continue;
      }
      std::string line = Escaped(target.Arg, f);
      if (const std::optional<std::string> desc = index.Find(KeyOf(target, f))) {
        line += '\t' + Escaped(InLocale(*desc, encoding, f), f);
      }
      answers[i] = Answer{std::move(line)};
    }
    writeKnown();
  }
  return exitCode;
}

// One change a command asks for: a file, and its new description in the
// locale's encoding or nothing to remove it.
struct Edit {
  std::string File;
  std::optional<std::string> Text;
  std::size_t Order = 0;  // where it was asked for: the line of a batch
  std::string Where;      // that place, for the reports ("batch.txt:3: ")
  bool Utf8 = false;      // the text is UTF-8 (from another store), not the locale's
  // Only a file whose description has no text of its own gets the text:
  // one a person wrote stays.
  bool OnlyWhereNone = false;
};

Encoding TextEncodingOf(const Edit& edit, const DescribeFacilities& f) {
  return edit.Utf8 ? Encoding::kUtf8 : HostEncoding(f);
}

// Whether `found`, a file's description in `encoding` (its own text, as a
// look-up gives it), has the text of the edit already.
bool HasTextAlready(std::string_view found, const Edit& edit, Encoding encoding,
                    const DescribeFacilities& f) {
  if (!edit.Utf8) return InLocale(found, encoding, f) == *edit.Text;
  const DecodedText own = DecodeText(found, encoding);
  return own.Lossless && own.Text == *edit.Text;
}

// An edit that cannot be made, and why.
struct Problem {
  std::size_t Order = 0;
  std::string Text;  // the report, without the program's name
};

// What became of the edits that were not made as asked.
struct EditReport {
  std::vector<Problem> Problems;
  std::size_t KeptOwn = 0;  // edits held back by a description of the file's own
};

Problem ProblemOf(const Edit& edit, std::string_view why, const DescribeFacilities& f) {
  return Problem{edit.Order, edit.Where + Escaped(edit.File, f) + ": " + std::string(why)};
}

// What becomes of one directory's description file: its encoding, the
// files whose records go, then the descriptions set.
struct DirectoryPlan {
  Encoding FileEncoding = Encoding::kCp437;
  FileLines Lines;  // of the file as it stands
  std::vector<DescKey> Removals;
  std::vector<DescChange> Sets;
  std::vector<Problem> Problems;
  std::size_t KeptOwn = 0;
  // At most the records the file would hold: those it has and the new ones.
  std::size_t RecordsAtMost = 0;

  bool Changes() const { return !Removals.empty() || !Sets.empty(); }
};

// What the edits of one file come to, taken in the order given: a removal
// takes every record the file has by then, a description set after it
// gets a new record.
struct FileOutcomePlan {
  bool HasRecord = false;   // in the file as it stands
  bool RemovesAll = false;  // removes the records it has
  std::optional<DescChange> Set;
};

// The change of a set, or why it cannot be made.
std::variant<DescChange, std::string_view> ChangeFor(const Target& target, const Edit& edit,
                                                     const DescKey& key, Encoding encoding,
                                                     const DescribeFacilities& f) {
  const std::optional<std::string> desc = TextIn(*edit.Text, TextEncodingOf(edit, f), encoding);
  if (!desc) return "the text holds a character the description file cannot hold";
  const std::optional<std::string> nameBytes = NameBytesIn(target.File.HostName, f, encoding);
  if (!nameBytes) return "the name holds a character the description file cannot hold";
  std::string name = NameForNewRecord(*nameBytes, target.DosName);
  if (!NewRecordReadsBack(name, key, encoding)) {
    return "this name cannot stand in a line of DESCRIPT.ION";
  }
  return DescChange{key, std::move(name), *desc};
}

// Plans the edits of `dir` on its description file `current` as it stands.
// A description set to what the file has already, or removed where there
// is none, is no change: edits that leave a file as it is write nothing.
DirectoryPlan Plan(const Targets& targets, const TargetDirectory& dir,
                   const std::vector<Edit>& edits, std::string_view current,
                   DescribeFacilities& f) {
  DirectoryPlan plan;
  plan.FileEncoding = EncodingOf(current, ChoiceOf(f));
  DescIndex index(current, plan.FileEncoding);
  std::unordered_map<DescKey, FileOutcomePlan, DescKeyHash> byFile;
  std::vector<DescKey> firstNamed;
  for (std::size_t i : dir.Members) {
    const Target& target = targets.Files[i];
    const Edit& edit = edits[i];
    const DescKey key = KeyOf(target, f);
    const std::optional<std::string> found = index.Find(key);
    if (!target.Exists && (edit.Text || !found)) {
      // Neither a file nor a record: most likely a typing error, not to be
      // passed over in silence. A file that is gone is exactly the one
      // whose records are to go.
      plan.Problems.push_back(ProblemOf(
          edit, edit.Text ? kNoSuchFile : "no such file, and no description to remove", f));
      continue;
    }
    const auto [at, added] = byFile.try_emplace(key, FileOutcomePlan{found.has_value(), false, {}});
    if (added) firstNamed.push_back(key);
    FileOutcomePlan& outcome = at->second;
    if (!edit.Text) {
      outcome.RemovesAll = outcome.HasRecord;
      outcome.Set.reset();
      continue;
    }
    if (!outcome.RemovesAll && found && HasTextAlready(*found, edit, plan.FileEncoding, f)) {
      outcome.Set.reset();  // as it is
      continue;
    }
    if (edit.OnlyWhereNone && !outcome.RemovesAll && found && !found->empty()) {
      ++plan.KeptOwn;
      continue;
    }
    std::variant<DescChange, std::string_view> change =
        ChangeFor(target, edit, key, plan.FileEncoding, f);
    if (const auto* why = std::get_if<std::string_view>(&change)) {
      plan.Problems.push_back(ProblemOf(edit, *why, f));
      continue;
    }
    outcome.Set = std::move(std::get<DescChange>(change));
  }
  plan.RecordsAtMost = index.Records();
  plan.Lines = index.Lines();
  for (const DescKey& key : firstNamed) {
    FileOutcomePlan& outcome = byFile[key];
    if (outcome.RemovesAll) plan.Removals.push_back(key);
    if (!outcome.Set) continue;
    if (outcome.RemovesAll || !outcome.HasRecord) ++plan.RecordsAtMost;
    plan.Sets.push_back(std::move(*outcome.Set));
  }
  return plan;
}

// `current` with the plan made; nothing when nothing changes.
std::optional<std::string> Apply(const DirectoryPlan& plan, std::string_view current) {
  std::optional<std::string> removed;
  if (!plan.Removals.empty()) {
    removed = RemoveDescriptions(current, plan.Removals, plan.FileEncoding);
  }
  if (plan.Sets.empty()) return removed;
  std::optional<std::string> merged =
      removed ? MergeDescriptions(*removed, plan.Sets, plan.FileEncoding)
              : MergeDescriptions(current, plan.Lines, plan.Sets, plan.FileEncoding);
  return merged ? merged : removed;
}

// Whether an edit that cannot be made holds back the others.
enum class OnProblem {
  kWriteTheOthers,
  kWriteNothing,  // nothing is written anywhere
};

// Makes the edits, a save for each directory whose description file they
// change. The edits of one directory are planned in its save; those of
// several are all planned first, so that a problem found in one directory
// holds back the others when it must. The problems are added to
// `report`, with the edits a description of the file's own held back as
// the file last read says; the answer is whether the problems held back
// every edit.
bool MakeEdits(const std::vector<Edit>& edits, OnProblem onProblem, EditReport& report,
               DescribeFacilities& f) {
  std::vector<Problem>& problems = report.Problems;
  std::vector<std::string> files;
  for (const Edit& edit : edits) files.push_back(edit.File);
  const Targets targets = Locate(files, f);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Target& target = targets.Files[i];
    if (target.Refused) problems.push_back(ProblemOf(edits[i], kRefused, f));
    if (!target.Refused && !target.Directory) {
      problems.push_back(ProblemOf(edits[i], kNoSuchFile, f));
    }
  }
  const bool holdBack = onProblem == OnProblem::kWriteNothing;
  const bool planFirst = targets.Directories.size() > 1;
  std::vector<const TargetDirectory*> toSave;
  std::vector<std::size_t> keptOwn(targets.Directories.size());  // by directory
  for (const TargetDirectory& dir : targets.Directories) {
    if (!planFirst) {
      toSave.push_back(&dir);
      continue;
    }
    const std::string current = ReadDescBytes(dir.DescFile, f);
    DirectoryPlan plan = Plan(targets, dir, edits, current, f);
    std::move(plan.Problems.begin(), plan.Problems.end(), std::back_inserter(problems));
    keptOwn[&dir - targets.Directories.data()] = plan.KeptOwn;
    // A file the edits would take past the records a list can hold ends
    // the command here, before anything is written anywhere.
    if (plan.RecordsAtMost > static_cast<std::size_t>(MaxEntries)) Apply(plan, current);
    if (plan.Changes()) toSave.push_back(&dir);
  }
  if (holdBack && !problems.empty()) return true;
  bool heldBackAll = false;
  for (const TargetDirectory* dir : toSave) {
    std::vector<Problem> found;  // on the file as the save last read it
    SaveDescFile(f.Dos, dir->DescFile, [&](std::string_view current) -> std::optional<std::string> {
      DirectoryPlan plan = Plan(targets, *dir, edits, current, f);
      found = std::move(plan.Problems);
      keptOwn[dir - targets.Directories.data()] = plan.KeptOwn;
      if (holdBack && !found.empty()) return std::nullopt;
      return Apply(plan, current);
    });
    if (found.empty()) continue;
    if (!planFirst) {
      std::move(found.begin(), found.end(), std::back_inserter(problems));
      heldBackAll = holdBack;
    } else if (holdBack) {
      // The file changed after it was planned, in a way that holds an edit
      // back: nothing of this directory was written.
      problems.push_back(Problem{0, Escaped(dir->DescFile.ShownPath, f) +
                                        ": changed by another program meanwhile, so that an " +
                                        "edit can no longer be made; nothing written there"});
    }
  }
  for (const std::size_t kept : keptOwn) report.KeptOwn += kept;
  return heldBackAll;
}

void Report(std::vector<Problem> problems, ScriptOutput& out) {
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.Order < b.Order; });
  for (const Problem& problem : problems) out.Report("NOTIX: " + problem.Text);
}

int Set(const std::string& file, const std::string& text, DescribeFacilities& f,
        ScriptOutput& out) {
  EditReport report;
  MakeEdits({Edit{file, text, 0, ""}}, OnProblem::kWriteNothing, report, f);
  Report(report.Problems, out);
  return report.Problems.empty() ? 0 : kFileProblem;
}

int Remove(const std::vector<std::string>& files, DescribeFacilities& f, ScriptOutput& out) {
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < files.size(); ++i) {
    edits.push_back(Edit{files[i], std::nullopt, i, ""});
  }
  EditReport report;
  MakeEdits(edits, OnProblem::kWriteTheOthers, report, f);
  Report(report.Problems, out);
  return report.Problems.empty() ? 0 : kFileProblem;
}

// --set-from: the lines of `source` (standard input for "-"), all or none.
int SetFrom(const std::string& source, DescribeFacilities& f, ScriptOutput& out) {
  const std::string shown = source == kStandardInput ? "standard input" : Escaped(source, f);
  std::string bytes;
  if (const int err = f.ReadInput(source, bytes)) {
    out.Report("NOTIX: " + shown +
               ": cannot be read: " + DosErrorWords(DosErrorForErrno(err, IoDirection::kReading)));
    return kFileProblem;
  }
  const Batch batch = ReadBatch(bytes);
  EditReport report;
  std::vector<Problem>& problems = report.Problems;
  for (const BatchProblem& problem : batch.Problems) {
    problems.push_back(
        Problem{problem.Number, shown + ":" + std::to_string(problem.Number) + ": " + problem.Why});
  }
  std::vector<Edit> edits;
  for (const BatchLine& line : batch.Lines) {
    edits.push_back(
        Edit{line.File, line.Text, line.Number, shown + ":" + std::to_string(line.Number) + ": "});
  }
  // A malformed line holds back every other, and the others are still
  // looked at: every line that cannot be made is reported at once.
  const bool heldBack = MakeEdits(edits, OnProblem::kWriteNothing, report, f);
  if (problems.empty()) return 0;
  Report(problems, out);
  if (heldBack) out.Report("NOTIX: " + shown + ": nothing written");
  return kFileProblem;
}

int Dispatch(const std::vector<std::string>& args, DescribeFacilities& f, ScriptOutput& out) {
  const std::string& command = args.front();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--get" && !rest.empty()) return Get(rest, f, out);
  if (command == "--set" && rest.size() == 2) return Set(rest[0], rest[1], f, out);
  if (command == "--remove" && !rest.empty()) return Remove(rest, f, out);
  if (command == "--set-from" && rest.size() == 1) return SetFrom(rest[0], f, out);
  if (IsCommentAttributeCommand(command)) return RunCommentAttributeCommand(command, rest, f, out);
  out.Report("NOTIX: " + std::string(kUsage));
  return kMalformed;
}

}  // namespace

void ScriptOutput::Line(std::string_view text) {
  block_ += text;
  block_ += '\n';
  if (block_.size() >= kOutputBlock) Flush();
}

void ScriptOutput::Report(std::string_view text) {
  Flush();
  f_.Err(text);
}

void ScriptOutput::Flush() {
  if (block_.empty()) return;
  // Emptied first: a failed write ends the command, and is not tried again.
  const std::string block = std::move(block_);
  block_.clear();
  f_.Out(block);
}

std::vector<FileDescription> ReadFileDescriptions(const std::vector<std::string>& files,
                                                  DescribeFacilities& f) {
  const Targets targets = Locate(files, f);
  std::vector<FileDescription> answers;
  for (const Target& target : targets.Files) {
    answers.push_back({target.Arg, target.File, target.Refused, target.Exists, {}});
  }
  for (const TargetDirectory& dir : targets.Directories) {
    const std::string bytes = ReadDescBytes(dir.DescFile, f);
    const Encoding encoding = EncodingOf(bytes, ChoiceOf(f));
    DescIndex index = IndexOf(bytes, encoding);
    for (std::size_t i : dir.Members) {
      const std::optional<std::string> desc = index.Find(KeyOf(targets.Files[i], f));
      if (!desc) continue;
      const DecodedText decoded = DecodeText(*desc, encoding);
      answers[i].Text = decoded.Text;
      answers[i].Lossless = decoded.Lossless;
    }
  }
  return answers;
}

ImportOutcome ImportDescriptions(const std::vector<DescriptionImport>& imports,
                                 DescribeFacilities& f, ScriptOutput& out) {
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < imports.size(); ++i) {
    edits.push_back(Edit{.File = imports[i].File,
                         .Text = imports[i].Text,
                         .Order = i,
                         .Where = "",
                         .Utf8 = true,
                         .OnlyWhereNone = !imports[i].ReplaceOwn});
  }
  EditReport report;
  MakeEdits(edits, OnProblem::kWriteTheOthers, report, f);
  Report(report.Problems, out);
  return ImportOutcome{report.Problems.size(), report.KeptOwn};
}

bool IsDescribeCommand(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "--get" || args[0] == "--set" || args[0] == "--remove" ||
                           args[0] == "--set-from" || IsCommentAttributeCommand(args[0]));
}

int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities) {
  ScriptOutput out(facilities);
  try {
    const int exitCode = Dispatch(args, facilities, out);
    out.Flush();
    return exitCode;
  } catch (const RunEnding& ending) {
    // The lines before the failure still go out, where they can.
    try {
      out.Flush();
    } catch (const RunEnding&) {
    }
    if (ending.Location) {
      facilities.Err(HostTextForDisplay(FailureReport(ending), facilities.Utf8));
    } else {
      facilities.Err("NOTIX: failure " + std::to_string(ending.Number()));
    }
    return ending.Number() == 0 ? kFileProblem : ending.Number();
  }
}

}  // namespace notix
