#include "driver/describe.h"

#include "catalogue/desc_file.h"
#include "codepage/cp437.h"
#include "dos/host_errors.h"
#include "driver/command_line.h"
#include "driver/termination.h"

namespace notix {
namespace {

constexpr int kFileProblem = 1;
constexpr int kMalformed = 2;
constexpr std::string_view kUsage =
    "usage: notix --get FILE...  |  notix --set FILE TEXT  |  notix --remove FILE...";

// One file as the commands address it: its directory held, its name.
struct Target {
  std::string DescFilePath;  // the directory's DESCRIPT.ION, in DOS form
  std::string DosPath;       // the file, in DOS form
  std::string DosName;       // its name in code page 437
  std::string HostName;      // its name as given, in the locale's encoding
  bool Decoded = true;       // the name has a code page 437 form
};

Encoding HostEncoding(const DescribeFacilities& f) {
  return f.Utf8 ? Encoding::kUtf8 : Encoding::kCp437;
}

// The DOS form of `file` (a host path, relative or absolute); nothing for
// a path that names no file (empty, a directory's trailing slash, or on no
// mapped drive).
std::optional<Target> TargetOf(const std::string& file, DescribeFacilities& f) {
  if (file.empty() || file.back() == '/') return std::nullopt;
  const ProgramArgument argument = f.Dos.ReadProgramArgument(file);
  if (argument.Kind == ArgumentKind::kHostPathOnNoDrive) return std::nullopt;
  const std::string full = ExpandPathAsWritten(f.Dos, argument.Text);
  const std::size_t slash = full.rfind('\\');
  Target target;
  const std::string dir = full.substr(0, slash + 1);
  target.DosName = full.substr(slash + 1);
  target.DosPath = full;
  target.DescFilePath = dir + "DESCRIPT.ION";
  const std::size_t hostSlash = file.rfind('/');
  target.HostName = hostSlash == std::string::npos ? file : file.substr(hostSlash + 1);
  target.Decoded =
      EncodeText(DecodeText(target.HostName, HostEncoding(f)).Text, Encoding::kCp437).has_value();
  f.Dos.HoldDirectory(dir, dir);
  return target;
}

// A description's bytes as the terminal shows text: the file's characters,
// control characters as the list shows them.
std::string Displayed(std::string_view bytes, Encoding encoding, bool utf8) {
  if (encoding != Encoding::kUtf8 || !utf8) {
    return Utf8ToDisplay(DecodeText(bytes, encoding).Text, utf8);
  }
  std::string out;
  while (!bytes.empty()) {
    const Utf8Char c = DecodeUtf8(bytes);
    if (c.Status != Utf8Status::kChar) {
      AppendUtf8(out, U'\uFFFD');
      bytes.remove_prefix(1);
      continue;
    }
    if (c.CodePoint < 0x20 || c.CodePoint == 0x7F) {
      out += Cp437ToDisplay(std::string(1, static_cast<char>(c.CodePoint)), utf8);
    } else {
      out.append(bytes.substr(0, c.Length));
    }
    bytes.remove_prefix(c.Length);
  }
  return out;
}

DescKey KeyOf(const Target& target, const DescribeFacilities& f, Encoding fileEncoding) {
  // A name with no code page 437 form is no name a row could have: it is
  // found by its own bytes.
  if (!target.Decoded) return KeyForBytes(target.HostName);
  return KeyForName(DecodeText(target.DosName, Encoding::kCp437).Text, target.HostName,
                    HostEncoding(f), fileEncoding);
}

// Ends the run unless `read` is done: the file's directory was removed
// after it was held, or the host failed.
void FailUnlessRead(const FileOutcome& read, const std::string& path) {
  if (read.Status == FileStatus::kDirectoryRemoved) {
    throw RunEnding(EndCode::kDirNotFound,
                    FailureLocation{"reading", path, "the directory has been removed"});
  }
  if (!read.Done()) FailHost(read.Errno, IoDirection::kReading, "reading", path);
}

bool Exists(const Target& target, DescribeFacilities& f) {
  return f.Dos.Inspect(target.DosPath) != FileKind::kMissing;
}

void ReportMissing(const std::string& file, DescribeFacilities& f) {
  f.Err("NOTIX: " + Utf8ToDisplay(DecodeText(file, HostEncoding(f)).Text, f.Utf8) +
        ": no such file");
}

int Get(const std::vector<std::string>& files, DescribeFacilities& f) {
  int exitCode = 0;
  for (const std::string& file : files) {
    const std::optional<Target> target = TargetOf(file, f);
    if (!target || !Exists(*target, f)) {
      ReportMissing(file, f);
      exitCode = kFileProblem;
      continue;
    }
    FileImage image;
    FailUnlessRead(f.Dos.ReadWholeFile(target->DescFilePath, image), target->DescFilePath);
    const Encoding encoding = EncodingOf(image.Bytes, EncodingChoice{f.ForcedEncoding, f.Utf8});
    const std::optional<std::string> desc =
        FindDescription(image.Bytes, KeyOf(*target, f, encoding), encoding);
    f.Out(file + "\t" + Displayed(desc.value_or(""), encoding, f.Utf8));
  }
  return exitCode;
}

// `text` (in the locale's encoding) in `encoding`; nothing when it holds a
// character the encoding cannot hold, or one that would end the line.
std::optional<std::string> TextIn(std::string_view text, Encoding encoding,
                                  const DescribeFacilities& f) {
  if (text.find_first_of(std::string_view("\r\n\x1A\0", 4)) != std::string_view::npos) {
    return std::nullopt;
  }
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
  const std::optional<Target> target = TargetOf(file, f);
  if (!target || !Exists(*target, f)) {
    ReportMissing(file, f);
    return kFileProblem;
  }
  std::string_view unwritable;  // what holds a character the file cannot hold
  SaveDescFile(f.Dos, target->DescFilePath, [&](std::string_view current) {
    const Encoding encoding = EncodingOf(current, EncodingChoice{f.ForcedEncoding, f.Utf8});
    const std::optional<std::string> desc = TextIn(text, encoding, f);
    const DescKey key = KeyOf(*target, f, encoding);
    const std::optional<std::string> nameBytes =
        HostEncoding(f) == encoding
            ? target->HostName
            : EncodeText(DecodeText(target->DosName, Encoding::kCp437).Text, encoding);
    unwritable = !desc ? "text" : !nameBytes ? "name" : "";
    if (!unwritable.empty()) return std::optional<std::string>();
    return MergeDescriptions(current, {DescChange{key, NameForNewRecord(*nameBytes, key), *desc}},
                             encoding);
  });
  if (!unwritable.empty()) {
    f.Err("NOTIX: the " + std::string(unwritable) +
          " holds a character the description file cannot hold; nothing written");
    return kFileProblem;
  }
  return 0;
}

int Remove(const std::vector<std::string>& files, DescribeFacilities& f) {
  int exitCode = 0;
  for (const std::string& file : files) {
    // A file that is gone is exactly the one whose line is to go.
    const std::optional<Target> target = TargetOf(file, f);
    if (!target) {
      ReportMissing(file, f);
      exitCode = kFileProblem;
      continue;
    }
    SaveDescFile(f.Dos, target->DescFilePath, [&](std::string_view current) {
      const Encoding encoding = EncodingOf(current, EncodingChoice{f.ForcedEncoding, f.Utf8});
      return RemoveDescriptions(current, {KeyOf(*target, f, encoding)}, encoding);
    });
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
      facilities.Err(Cp437ToDisplay(FailureReport(ending), facilities.Utf8));
    } else {
      facilities.Err("NOTIX: failure " + std::to_string(ending.Number()));
    }
    return ending.Number() == 0 ? kFileProblem : ending.Number();
  }
}

}  // namespace notix
