#include "driver/describe.h"

#include "catalogue/desc_file.h"
#include "codepage/lower_case.h"
#include "dos/host_names.h"
#include "driver/script_text.h"
#include "driver/termination.h"

namespace notix {
namespace {

constexpr int kFileProblem = 1;
constexpr int kMalformed = 2;
constexpr std::string_view kUsage =
    "usage: notix --get FILE...  |  notix --set FILE TEXT  |  notix --remove FILE...";

// One file as the commands address it: located once, with its
// directory's description file.
struct Target {
  HeldFile File;          // the file, by the host path given
  HeldFile DescFile;      // the description file of its directory
  std::string DosName;    // its name as text
  std::string HostName;   // its name as the host spells it
  bool CaseTwin = false;  // another entry differs from it only in case
};

// The file the host path `file` names, relative or absolute: its directory
// by the bytes before the last "/", its name the bytes after it, never read
// as a DOS path (a backslash or a colon is part of the name). A directory
// given with a trailing "/" is that directory. Nothing for a path that
// names no file (empty, or the host root).
std::optional<Target> TargetOf(const std::string& file, DescribeFacilities& f) {
  Target target;
  target.File = f.Dos.LocateHostFile(file);
  if (target.File.HostName.empty()) return std::nullopt;
  target.DescFile = f.Dos.LocateBeside(target.File, "DESCRIPT.ION");
  target.HostName = target.File.HostName;
  target.DosName = DecodeText(target.HostName, HostEncoding(f)).Text;
  target.CaseTwin = f.Dos.HasCaseTwin(target.File);
  return target;
}

DescKey KeyOf(const Target& target, const DescribeFacilities& f) {
  return KeyForHostName(target.HostName, HostEncoding(f), target.CaseTwin);
}

bool Exists(const Target& target, DescribeFacilities& f) {
  return f.Dos.Inspect(target.File) != FileKind::kMissing;
}

void ReportMissing(const std::string& file, DescribeFacilities& f) {
  f.Err("NOTIX: " + Escaped(file, f) + ": no such file");
}

// Refuses `file` when it is a description file, in any spelling: a record
// describing the file that holds the records would only mislead.
bool RefusedAsDescFile(const std::string& file, DescribeFacilities& f) {
  const std::size_t slash = file.rfind('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (AsciiLowerCase(name) != "descript.ion") return false;
  f.Err("NOTIX: " + Escaped(file, f) + ": a description file takes no description");
  return true;
}

int Get(const std::vector<std::string>& files, DescribeFacilities& f) {
  int exitCode = 0;
  for (const std::string& file : files) {
    if (RefusedAsDescFile(file, f)) {
      exitCode = kFileProblem;
      continue;
    }
    const std::optional<Target> target = TargetOf(file, f);
    if (!target || !Exists(*target, f)) {
      ReportMissing(file, f);
      exitCode = kFileProblem;
      continue;
    }
    FileImage image;
    FailUnlessRead(f.Dos.ReadWholeFile(target->DescFile, image), target->DescFile.ShownPath);
    const Encoding encoding = EncodingOf(image.Bytes, EncodingChoice{f.ForcedEncoding, f.Utf8});
    const std::optional<std::string> desc =
        FindDescription(image.Bytes, KeyOf(*target, f), encoding);
    f.Out(Escaped(file, f) + "\t" + Escaped(InLocale(desc.value_or(""), encoding, f), f));
  }
  return exitCode;
}

// `text` (in the locale's encoding) in `encoding`; nothing when it holds a
// character the encoding cannot hold, or one that would end the line.
std::optional<std::string> TextIn(std::string_view text, Encoding encoding,
                                  const DescribeFacilities& f) {
  if (BreaksRecordLine(text)) return std::nullopt;
  const Encoding host = HostEncoding(f);
  if (host == encoding) {
    Utf8Checker checker;
    for (char c : text) checker.Feed(static_cast<uint8_t>(c));
    if (host == Encoding::kUtf8 && !checker.Valid()) return std::nullopt;
    return std::string(text);
  }
  const DecodedText decoded = DecodeText(text, host);
  if (!decoded.Lossless) return std::nullopt;
  return EncodeText(decoded.Text, encoding);
}

int Set(const std::string& file, const std::string& text, DescribeFacilities& f) {
  if (RefusedAsDescFile(file, f)) return kFileProblem;
  const std::optional<Target> target = TargetOf(file, f);
  if (!target || !Exists(*target, f)) {
    ReportMissing(file, f);
    return kFileProblem;
  }
  bool unwritableText = false;
  bool unspelledName = false;  // the file's encoding lacks a character of the name
  bool unwritableName = false;
  SaveDescFile(f.Dos, target->DescFile, [&](std::string_view current) {
    const Encoding encoding = EncodingOf(current, EncodingChoice{f.ForcedEncoding, f.Utf8});
    const std::optional<std::string> desc = TextIn(text, encoding, f);
    const DescKey key = KeyOf(*target, f);
    const std::optional<std::string> nameBytes = NameBytesIn(target->HostName, f, encoding);
    unwritableText = !desc;
    unspelledName = !nameBytes;
    if (unwritableText || unspelledName) return std::optional<std::string>();
    const std::string name = NameForNewRecord(*nameBytes, target->DosName);
    unwritableName = !NewRecordReadsBack(name, key, encoding);
    if (unwritableName) return std::optional<std::string>();
    return MergeDescriptions(current, {DescChange{key, name, *desc}}, encoding);
  });
  if (unwritableName) {
    f.Err("NOTIX: " + Escaped(file, f) +
          ": this name cannot stand in a line of DESCRIPT.ION; nothing written");
    return kFileProblem;
  }
  if (unwritableText || unspelledName) {
    f.Err(std::string("NOTIX: the ") + (unwritableText ? "text" : "name") +
          " holds a character the description file cannot hold; nothing written");
    return kFileProblem;
  }
  return 0;
}

int Remove(const std::vector<std::string>& files, DescribeFacilities& f) {
  int exitCode = 0;
  for (const std::string& file : files) {
    if (RefusedAsDescFile(file, f)) {
      exitCode = kFileProblem;
      continue;
    }
    // A file that is gone is exactly the one whose line is to go.
    const std::optional<Target> target = TargetOf(file, f);
    if (!target) {
      ReportMissing(file, f);
      exitCode = kFileProblem;
      continue;
    }
    const bool exists = Exists(*target, f);
    bool removed = false;
    SaveDescFile(f.Dos, target->DescFile, [&](std::string_view current) {
      const Encoding encoding = EncodingOf(current, EncodingChoice{f.ForcedEncoding, f.Utf8});
      std::optional<std::string> without =
          RemoveDescriptions(current, {KeyOf(*target, f)}, encoding);
      removed = without.has_value();
      return without;
    });
    // Neither a file nor a record: most likely a typing error, not to be
    // passed over in silence.
    if (!exists && !removed) {
      f.Err("NOTIX: " + Escaped(file, f) + ": no such file, and no description to remove");
      exitCode = kFileProblem;
    }
  }
  return exitCode;
}

int Dispatch(const std::vector<std::string>& args, DescribeFacilities& f) {
  const std::string& command = args.front();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--get" && !rest.empty()) return Get(rest, f);
  if (command == "--set" && rest.size() == 2) return Set(rest[0], rest[1], f);
  if (command == "--remove" && !rest.empty()) return Remove(rest, f);
  f.Err("NOTIX: " + std::string(kUsage));
  return kMalformed;
}

}  // namespace

bool IsDescribeCommand(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "--get" || args[0] == "--set" || args[0] == "--remove");
}

int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities) {
  try {
    return Dispatch(args, facilities);
  } catch (const RunEnding& ending) {
    if (ending.Location) {
      facilities.Err(HostTextForDisplay(FailureReport(ending), facilities.Utf8));
    } else {
      facilities.Err("NOTIX: failure " + std::to_string(ending.Number()));
    }
    return ending.Number() == 0 ? kFileProblem : ending.Number();
  }
}

}  // namespace notix
