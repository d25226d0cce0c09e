#include "driver/move_commands.h"

#include <cstring>
#include <optional>

#include "catalogue/desc_file.h"
#include "catalogue/desc_lines.h"
#include "catalogue/desc_moves.h"
#include "driver/script_text.h"
#include "driver/termination.h"

namespace notix {
namespace {

constexpr int kFailed = 1;
constexpr int kMalformed = 2;
constexpr std::string_view kUsage =
    "usage: notix --mv [-n] SOURCE... DEST  |  notix --cp [-n] SOURCE... DEST  |  "
    "notix --rm FILE...  |  notix --orphans [DIR...]  |  notix --prune [DIR...]";

// --- The host's names and text ------------------------------------------------

// Whether the host path ends in "." or ".." (before any final "/"): a
// path that names the directory it stands in, or the one above, which mv
// and rm refuse to move or remove by that name.
bool EndsInDots(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return last == "." || last == "..";
}

// Which records are the file's, as its directory stands now: a case twin
// makes a long name's records those of its exact spelling.
DescKey KeyOf(const HeldFile& file, DescribeFacilities& f) {
  return KeyForHostName(file.HostName, HostEncoding(f), f.Dos.CaseTwinsOf({file}).front());
}

// The name a new record of the file `hostName`, whose records `key` finds,
// writes in a file of `fileEncoding`, quoted where needed; nothing when no
// record there can name it.
std::optional<std::string> RecordName(const std::string& hostName, const DescKey& key,
                                      const DescribeFacilities& f, Encoding fileEncoding) {
  const std::optional<std::string> bytes = NameBytesIn(hostName, f, fileEncoding);
  if (!bytes) return std::nullopt;
  std::string name = NameForNewRecord(*bytes, DecodeText(hostName, HostEncoding(f)).Text);
  if (!NewRecordReadsBack(name, key, fileEncoding)) return std::nullopt;
  return name;
}

// `desc` (whole, in `from`) as a file in `to` holds it: its own text
// converted, another program's data after it as it is. Nothing when its
// text holds bytes that are no text in `from`, or a character `to` lacks.
std::optional<std::string> DescIn(std::string_view desc, Encoding from, Encoding to) {
  if (from == to) return std::string(desc);
  const std::string_view own = OwnText(desc);
  const DecodedText text = DecodeText(own, from);
  if (!text.Lossless) return std::nullopt;
  std::optional<std::string> converted = EncodeText(text.Text, to);
  if (!converted) return std::nullopt;
  return *converted + std::string(desc.substr(own.size()));
}

// Why a save (or a reading) failed, as one line.
std::string WhyEnded(const RunEnding& ending) {
  if (ending.Code == EndCode::kSignal) throw ending;  // a stop from outside ends the command
  if (ending.Location) return FailureReport(ending);
  return "failure " + std::to_string(ending.Number());
}

// --- The command line --------------------------------------------------------

struct Command {
  std::string Name;  // --mv, --cp, --rm, --orphans or --prune
  std::vector<std::string> Operands;
  Clash OnClash = Clash::kReplace;
};

// The command of `args`: -n (--no-clobber) for --mv and --cp anywhere
// before "--", which ends the options; nothing for an option it does not
// take or operands too few.
std::optional<Command> ReadCommand(const std::vector<std::string>& args) {
  Command command{args.front(), {}, Clash::kReplace};
  const bool moves = command.Name == "--mv" || command.Name == "--cp";
  bool options = true;
  for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
    if (options && *arg == "--") {
      options = false;
    } else if (options && moves && (*arg == "-n" || *arg == "--no-clobber")) {
      command.OnClash = Clash::kKeep;
    } else if (options && arg->size() > 1 && arg->starts_with('-')) {
      return std::nullopt;
    } else {
      command.Operands.push_back(*arg);
    }
  }
  const std::size_t least = moves ? 2 : command.Name == "--rm" ? 1 : 0;
  if (command.Operands.size() < least) return std::nullopt;
  return command;
}

// --- One file and its description file ----------------------------------------

// A file as the commands address it: located once by the host path given,
// with its directory's description file.
struct Named {
  std::string Arg;
  HeldFile File;
  HeldFile DescFile;
};

Named Locate(const std::string& path, DescribeFacilities& f) {
  Named named{path, f.Dos.LocateHostFile(path), {}};
  named.DescFile = f.Dos.LocateBeside(named.File, kDescFileName);
  return named;
}

// A description file as it was read.
struct DescRead {
  std::string Bytes;
  Encoding FileEncoding = Encoding::kUtf8;
};

DescRead ReadDesc(const HeldFile& descFile, DescribeFacilities& f) {
  std::string bytes = ReadDescBytes(descFile, f);
  const Encoding encoding = EncodingOf(bytes, ChoiceOf(f));
  return {std::move(bytes), encoding};
}

// The record a file has before it moves: which records are its (while
// its directory is as it was), and its whole description in its
// description file's encoding.
struct Record {
  DescKey Key;
  std::optional<std::string> Desc;
  Encoding FileEncoding = Encoding::kUtf8;
};

Record RecordOf(const Named& file, DescribeFacilities& f) {
  const DescRead read = ReadDesc(file.DescFile, f);
  Record record{KeyOf(file.File, f), std::nullopt, read.FileEncoding};
  record.Desc = DescIndex(read.Bytes, read.FileEncoding).FindWhole(record.Key);
  return record;
}

// --- Moving and copying -----------------------------------------------------------

enum class Operation { kMove, kCopy };

struct Words {
  std::string_view Done;     // "moved"
  std::string_view NotDone;  // "not moved"
};

Words WordsOf(Operation operation) {
  if (operation == Operation::kMove) return {"moved", "not moved"};
  return {"copied", "not copied"};
}

// What a failed step of the file operation left, in words.
std::string StepWords(const MoveOutcome& outcome) {
  switch (outcome.Step) {
    case MoveStep::kLooking:
      return "looking at it";
    case MoveStep::kRenaming:
      return "renaming it";
    case MoveStep::kCopying:
      return "copying " + (outcome.Entry.empty() ? std::string("it") : outcome.Entry) +
             " (the incomplete copy was removed)";
    case MoveStep::kPlacing:
      return "putting the copy in place (the copy was removed)";
    case MoveStep::kFlushing:
      return "flushing the destination's directory";
    case MoveStep::kRemovingSource:
      return "removing " + (outcome.Entry.empty() ? std::string("it") : outcome.Entry) +
             " after its copy was complete";
    case MoveStep::kRemoving:
      return "removing it";
    case MoveStep::kNone:
      break;
  }
  return "";
}

class MoveRun {
 public:
  MoveRun(Command command, DescribeFacilities& f) : command_(std::move(command)), f_(f) {}

  int MoveOrCopy(Operation operation) {
    const std::string& dest = command_.Operands.back();
    const std::vector<std::string> sources(command_.Operands.begin(), command_.Operands.end() - 1);
    // Into a directory, as mv and cp go: one that exists, or any DEST of
    // several sources or written with a final "/".
    const bool destIsDirectory = f_.Dos.IsDirectory(f_.Dos.LocateHostFile(dest));
    const bool intoDirectory = destIsDirectory || sources.size() > 1 || dest.ends_with('/');
    if (sources.size() > 1 && !destIsDirectory) {
      Fail(Escaped(dest, f_) + ": not a directory; nothing " +
           std::string(WordsOf(operation).Done));
      return exitCode_;
    }
    for (const std::string& source : sources) {
      Named from = Locate(source, f_);
      if (from.File.HostName.empty() || EndsInDots(source)) {
        Fail(Escaped(source, f_) + ": " + std::string(WordsOf(operation).NotDone) +
             ": it names no file, or names a directory by \".\" or \"..\"");
        continue;
      }
      const std::string destPath =
          intoDirectory ? (dest.ends_with('/') ? dest : dest + "/") + from.File.HostName : dest;
      Named to = Locate(destPath, f_);
      MoveOne(operation, from, to);
    }
    return exitCode_;
  }

  int Remove() {
    for (const std::string& path : command_.Operands) RemoveOne(Locate(path, f_));
    return exitCode_;
  }

  int Orphans(bool prune) {
    std::vector<std::string> dirs = command_.Operands;
    const bool given = !dirs.empty();
    if (!given) dirs.push_back(".");
    for (const std::string& dir : dirs) {
      const std::string prefix = !given ? "" : dir.ends_with('/') ? dir : dir + "/";
      const HeldFile anchor = f_.Dos.LocateHostFile(prefix + std::string(kDescFileName));
      const HeldFile descFile = f_.Dos.LocateBeside(anchor, kDescFileName);
      std::vector<std::string> names;
      if (const int err = f_.Dos.NamesBeside(descFile, names)) {
        Fail(Escaped(dir, f_) + ": its entries cannot be read: " + strerror(err));
        continue;
      }
      try {
        if (prune) {
          Prune(descFile, names);
        } else {
          ListOrphans(prefix, descFile, names);
        }
      } catch (const RunEnding& ending) {
        Fail(WhyEnded(ending));
      }
    }
    return exitCode_;
  }

 private:
  void Fail(const std::string& line) {
    f_.Err("NOTIX: " + line);
    exitCode_ = kFailed;
  }

  // The description that was not carried, as --get prints it, to be set again.
  void PrintForSettingAgain(const std::string& path, const Record& record) {
    if (!record.Desc) return;
    f_.Err(Escaped(path, f_) + "\t" +
           Escaped(InLocale(OwnText(*record.Desc), record.FileEncoding, f_), f_));
  }

  // Refuses a description file, in any spelling, as a source or a
  // destination: its records would describe the wrong files.
  bool RefusedAsDescFile(const Named& from, const Named& to) {
    for (const Named* named : {&from, &to}) {
      if (!NamesDescFile(named->File.HostName)) continue;
      Fail(Escaped(named->Arg, f_) + ": a description file is not moved, copied or removed " +
           "with these commands");
      return true;
    }
    return false;
  }

  void MoveOne(Operation operation, const Named& from, const Named& to) {
    const Words words = WordsOf(operation);
    const std::string source = Escaped(from.Arg, f_);
    if (RefusedAsDescFile(from, to)) return;
    if (f_.Dos.Inspect(from.File) == FileKind::kMissing) {
      Fail(source + ": " + std::string(words.NotDone) + ": no such file");
      return;
    }
    Record record;
    try {
      record = RecordOf(from, f_);
    } catch (const RunEnding& ending) {
      Fail(source + ": " + std::string(words.NotDone) +
           ": its description cannot be read: " + WhyEnded(ending));
      return;
    }
    const bool sameDirectory = f_.Dos.SameDirectory(from.File, to.File);
    const MoveOutcome outcome = operation == Operation::kMove
                                    ? f_.Dos.MoveFile(from.File, to.File, command_.OnClash)
                                    : f_.Dos.CopyFile(from.File, to.File, command_.OnClash);
    const std::string dest = Escaped(to.Arg, f_);
    switch (outcome.Status) {
      case MoveStatus::kDone:
        break;
      case MoveStatus::kKept:
        f_.Err("NOTIX: " + dest + " exists and is kept (--no-clobber); " + source + " " +
               std::string(words.NotDone));
        return;
      case MoveStatus::kSameFile:
        Fail(source + " and " + dest + " are the same file; nothing " + std::string(words.Done));
        return;
      case MoveStatus::kIntoItself:
        Fail(source + ": " + std::string(words.NotDone) + ": " + dest +
             " lies within it; nothing changed");
        return;
      case MoveStatus::kFailed:
        if (!FileArrived(outcome)) {
          Fail(source + ": " + std::string(words.NotDone) + ": " + StepWords(outcome) + ": " +
               strerror(outcome.Errno) + "; it and its description are as they were");
          return;
        }
        break;
    }
    // The file is at its destination; a move whose source could not be
    // removed has left a copy, and the source keeps its record.
    const bool sourceGone = operation == Operation::kMove && outcome.Done();
    if (!outcome.Done()) {
      // A move across file systems whose copy could not be flushed keeps
      // its source; one whose source could not be removed wholly leaves it.
      Fail(source + ": copied to " + dest + ", but " + StepWords(outcome) +
           " failed: " + strerror(outcome.Errno) +
           (operation == Operation::kMove ? "; the source stays, with its description" : ""));
    }
    if (sameDirectory && sourceGone) {
      RenameRecordIn(from, to, record);
    } else {
      CarryRecord(from, to, record, sourceGone, words);
    }
  }

  static bool FileArrived(const MoveOutcome& outcome) {
    return outcome.Step == MoveStep::kFlushing || outcome.Step == MoveStep::kRemovingSource;
  }

  // A rename within one directory: its record renamed where it stands.
  void RenameRecordIn(const Named& from, const Named& to, const Record& record) {
    const DescKey toKey = KeyOf(to.File, f_);
    bool unnamed = false;
    try {
      SaveDescFile(f_.Dos, from.DescFile, [&](std::string_view current) {
        const Encoding encoding = EncodingOf(current, ChoiceOf(f_));
        const std::optional<std::string> name = RecordName(to.File.HostName, toKey, f_, encoding);
        unnamed = !name && FindDescription(current, record.Key, encoding).has_value();
        if (unnamed) return std::optional<std::string>();
        return RenameRecord(current, record.Key, toKey, name.value_or(""), encoding);
      });
    } catch (const RunEnding& ending) {
      NotCarried(from, to, record, WordsOf(Operation::kMove), WhyEnded(ending));
      return;
    }
    if (unnamed) {
      NotCarried(from, to, record, WordsOf(Operation::kMove),
                 "the description file cannot hold the new name");
    }
  }

  // The record written into the destination's description file, then
  // (for a move) removed from the source's.
  void CarryRecord(const Named& from, const Named& to, const Record& record, bool sourceGone,
                   const Words& words) {
    const DescKey key = KeyOf(to.File, f_);
    std::string problem;
    try {
      SaveDescFile(f_.Dos, to.DescFile, [&](std::string_view current) {
        const Encoding encoding = EncodingOf(current, ChoiceOf(f_));
        if (!record.Desc) return ReplaceRecord(current, key, "", std::nullopt, encoding);
        const std::optional<std::string> name = RecordName(to.File.HostName, key, f_, encoding);
        const std::optional<std::string> desc = DescIn(*record.Desc, record.FileEncoding, encoding);
        if (!name || !desc) {
          problem = std::string("the destination's description file cannot hold its ") +
                    (!name ? "name" : "text");
          return std::optional<std::string>();
        }
        return ReplaceRecord(current, key, *name, desc, encoding);
      });
    } catch (const RunEnding& ending) {
      problem = WhyEnded(ending);
    }
    if (!problem.empty()) {
      NotCarried(from, to, record, words, problem);
      return;
    }
    if (!sourceGone) return;
    try {
      SaveDescFile(f_.Dos, from.DescFile, [&](std::string_view current) {
        const Encoding encoding = EncodingOf(current, ChoiceOf(f_));
        return RemoveDescriptions(current, {record.Key}, encoding);
      });
    } catch (const RunEnding& ending) {
      Fail(Escaped(from.Arg, f_) + ": " + std::string(words.Done) + " to " + Escaped(to.Arg, f_) +
           " with its description, but its old record stays: " + WhyEnded(ending) +
           " (notix --prune removes it)");
    }
  }

  void NotCarried(const Named& from, const Named& to, const Record& record, const Words& words,
                  const std::string& why) {
    Fail(Escaped(from.Arg, f_) + ": " + std::string(words.Done) + " to " + Escaped(to.Arg, f_) +
         "; its description was not carried: " + why);
    PrintForSettingAgain(to.Arg, record);
  }

  void RemoveOne(const Named& file) {
    const std::string shown = Escaped(file.Arg, f_);
    if (RefusedAsDescFile(file, file)) return;
    if (EndsInDots(file.Arg)) {
      Fail(shown + ": not removed: a directory is not removed by \".\" or \"..\"");
      return;
    }
    if (file.File.HostName.empty() || f_.Dos.Inspect(file.File) == FileKind::kMissing) {
      Fail(shown + ": not removed: no such file");
      return;
    }
    const DescKey key = KeyOf(file.File, f_);
    const MoveOutcome outcome = f_.Dos.RemoveFile(file.File);
    if (!outcome.Done()) {
      Fail(shown + ": not removed: " +
           (outcome.Errno == ENOTEMPTY ? std::string("a directory that is not empty")
                                       : std::string(strerror(outcome.Errno))) +
           "; it and its description are as they were");
      return;
    }
    try {
      SaveDescFile(f_.Dos, file.DescFile, [&](std::string_view current) {
        const Encoding encoding = EncodingOf(current, ChoiceOf(f_));
        return RemoveDescriptions(current, {key}, encoding);
      });
    } catch (const RunEnding& ending) {
      Fail(shown + ": removed, but its description stays: " + WhyEnded(ending) +
           " (notix --prune removes it)");
    }
  }

  void ListOrphans(const std::string& prefix, const HeldFile& descFile,
                   const std::vector<std::string>& names) {
    const DescRead read = ReadDesc(descFile, f_);
    // A directory's lines go out together, not a write for each.
    std::string lines;
    for (const Orphan& orphan :
         FindOrphans(read.Bytes, read.FileEncoding, names, HostEncoding(f_))) {
      const std::string path = prefix + InLocale(orphan.NameBytes, read.FileEncoding, f_);
      lines += Escaped(path, f_) + "\t" +
               Escaped(InLocale(OwnText(orphan.Desc), read.FileEncoding, f_), f_) + "\n";
    }
    if (!lines.empty()) f_.Out(lines);
  }

  void Prune(const HeldFile& descFile, const std::vector<std::string>& names) {
    std::size_t pruned = 0;
    SaveDescFile(f_.Dos, descFile, [&](std::string_view current) {
      const Encoding encoding = EncodingOf(current, ChoiceOf(f_));
      const std::vector<Orphan> orphans = FindOrphans(current, encoding, names, HostEncoding(f_));
      pruned = orphans.size();
      std::vector<DescKey> keys;
      for (const Orphan& orphan : orphans) keys.push_back(orphan.Key);
      return orphans.empty() ? std::nullopt : RemoveDescriptions(current, keys, encoding);
    });
    f_.Out(std::to_string(pruned) + (pruned == 1 ? " description" : " descriptions") +
           " of files that are gone removed from " + Escaped(descFile.ShownPath, f_) + "\n");
  }

  Command command_;
  DescribeFacilities& f_;
  int exitCode_ = 0;
};

}  // namespace

bool IsMoveCommand(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& name = args.front();
  return name == "--mv" || name == "--cp" || name == "--rm" || name == "--orphans" ||
         name == "--prune";
}

int RunMoveCommand(const std::vector<std::string>& args, DescribeFacilities& facilities) {
  std::optional<Command> command = ReadCommand(args);
  if (!command) {
    facilities.Err("NOTIX: " + std::string(kUsage));
    return kMalformed;
  }
  const std::string name = command->Name;
  MoveRun run(std::move(*command), facilities);
  try {
    if (name == "--mv") return run.MoveOrCopy(Operation::kMove);
    if (name == "--cp") return run.MoveOrCopy(Operation::kCopy);
    if (name == "--rm") return run.Remove();
    return run.Orphans(name == "--prune");
  } catch (const RunEnding& ending) {
    // A stop from outside, or a failure that concerns every file alike.
    if (ending.Code != EndCode::kSignal) facilities.Err("NOTIX: " + WhyEnded(ending));
    return ending.Number() == 0 ? kFailed : ending.Number();
  }
}

}  // namespace notix
