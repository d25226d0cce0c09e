#include "driver/command_line.h"

#include <algorithm>

#include "codepage/lower_case.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr std::string_view kSwitchChars = "-/";
constexpr std::string_view kSeparatorChars = ";+";

bool StartsWithOneOf(std::string_view text, std::string_view chars) {
  return !text.empty() && chars.find(text.front()) != std::string_view::npos;
}

// The length of the first include item of `text`, which alone may be a
// path: a later item is pattern text, whatever "/" it holds.
std::size_t FirstItemLength(std::string_view text) {
  return std::min(text.find_first_of(kSeparatorChars), text.size());
}

void ApplySwitch(const std::string& arg, DateTimeSettings& settings) {
  char second = arg.size() > 1 ? arg[1] : '\0';
  char third = arg.size() > 2 ? arg[2] : '\0';
  if (second == '?') EndRun(EndCode::kUsage);
  if (second == '2' && third == '4') settings.TimeChoice = kTime24Hour;
  if (second == '1' && third == '2') settings.TimeChoice = kTime12Hour;
  // Any other switch is ignored.
}

// `path` with "/" read as "\\" in its first item, which alone may carry a
// path; in a later item "/" is pattern text ("*.pas;/24").
std::string WithBackslashesInFirstItem(std::string_view path) {
  std::string text(path);
  const std::size_t firstItemEnd = FirstItemLength(text);
  std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(firstItemEnd), '/', '\\');
  return text;
}

// The DOS include list `text` cut after its last backslash (or after its
// drive): the directory part and the patterns.
std::pair<std::string, std::string> CutAfterDirectory(const std::string& text) {
  std::size_t cut = text.rfind('\\');
  if (cut != std::string::npos) {
    ++cut;
  } else {
    cut = NamesDrive(text) ? 2 : 0;
  }
  return {text.substr(0, cut), text.substr(cut)};
}

// Holds the list directory the DOS include list `text` names: the whole
// of it when that is a directory, else its directory part. Answers the
// patterns that follow the directory.
std::string HoldDosListDirectory(Dos& dos, const std::string& text, std::string& heldAs) {
  if (dos.HoldDirectory(text, heldAs) == DosError::kNone) return "";
  auto [directory, patterns] = CutAfterDirectory(text);
  dos.HoldDirectory(directory, heldAs);
  return patterns;
}

// The length of the directory part of the first item of a host path or its
// drive form: up to its last "/".
std::size_t DirectoryLength(std::string_view path) {
  const std::size_t firstItem = FirstItemLength(path);
  const std::size_t slash =
      firstItem == 0 ? std::string_view::npos : path.rfind('/', firstItem - 1);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Holds the list directory of an include list whose first item is a host
// path: the whole path when it is a directory and nothing follows it, else
// the part before its last "/", each by the path's own bytes. Answers the
// patterns that follow the directory, from its drive form.
std::string HoldHostListDirectory(Dos& dos, const IncludeList& list, std::string& heldAs) {
  const std::string& hostPath = *list.HostPath;
  const std::string_view driveForm = std::string_view(list.Text).substr(0, list.HostPathTextLength);
  const std::string later = list.Text.substr(list.HostPathTextLength);
  if (later.empty() && FirstItemLength(hostPath) == hostPath.size() &&
      dos.HoldHostDirectory(hostPath, heldAs) == DosError::kNone) {
    return "";
  }
  dos.HoldHostDirectory(hostPath.substr(0, DirectoryLength(hostPath)), heldAs);
  return std::string(driveForm.substr(DirectoryLength(driveForm))) + later;
}

}  // namespace

CommandArguments ReadProgramArguments(Dos& dos, const std::vector<std::string>& args) {
  CommandArguments arguments;
  for (const std::string& arg : args) {
    ProgramArgument taken = dos.ReadProgramArgument(arg);
    switch (taken.Kind) {
      case ArgumentKind::kHostPath:
        arguments.HostPaths[arguments.Arguments.size()] = std::move(taken.HostPath);
        arguments.Arguments.push_back(std::move(taken.Text));
        break;
      case ArgumentKind::kHostPathOnNoDrive:
        arguments.PathOnNoDrive = std::move(taken.Text);
        return arguments;
      case ArgumentKind::kText:
        for (std::string& word : SplitCommandTail(taken.Text)) {
          arguments.Arguments.push_back(std::move(word));
        }
        break;
    }
  }
  return arguments;
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  for (char c : tail) {
    if (static_cast<unsigned char>(c) > ' ') {
      current.push_back(c);
    } else if (!current.empty()) {
      args.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) args.push_back(std::move(current));
  return args;
}

IncludeList ReadIncludeList(const CommandArguments& arguments, DateTimeSettings& settings) {
  // Nothing is cut: a cut path names another file.
  IncludeList list{.Text = "*.*"};
  const std::vector<std::string>& args = arguments.Arguments;
  int specArgCount = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (StartsWithOneOf(arg, kSwitchChars)) {
      ApplySwitch(Cp437LowerCaseMap(arg), settings);
      continue;
    }
    ++specArgCount;
    if (specArgCount == 1) {
      list.Text = arg;
      if (const auto host = arguments.HostPaths.find(i); host != arguments.HostPaths.end()) {
        list.HostPath = host->second;
        list.HostPathTextLength = arg.size();
      }
    } else if (StartsWithOneOf(arg, kSeparatorChars)) {
      list.Text += arg;
      // A separator standing alone joins the next argument, whatever it is.
      if (arg.size() == 1) {
        if (i + 1 >= args.size()) EndRun(EndCode::kUsage);
        list.Text += args[++i];
      }
    } else {
      EndRun(EndCode::kUsage);  // a second item not joined by a separator
    }
  }
  return list;
}

CommandLine ExpandIncludeList(Dos& dos, const IncludeList& includeList) {
  // The directory is held as it is found, never through a text that joins
  // the current directory's host names to what was typed: a host name may
  // hold a backslash or "..".
  CommandLine line;
  const std::string patterns =
      includeList.HostPath
          ? HoldHostListDirectory(dos, includeList, line.ListDir)
          : HoldDosListDirectory(dos, WithBackslashesInFirstItem(includeList.Text), line.ListDir);
  line.PatternList = patterns.empty() ? std::string("*.*") : Cp437LowerCaseMap(patterns);
  line.ScanPath = line.ListDir + "*.*";
  line.DescFilePath = line.ListDir + std::string(kDescFileName);
  line.FullSpec = line.ListDir + line.PatternList;
  return line;
}

CommandLine ReadCommandLine(Dos& dos, const CommandArguments& arguments,
                            DateTimeSettings& settings) {
  const IncludeList includeList = ReadIncludeList(arguments, settings);
  CommandLine line = ExpandIncludeList(dos, includeList);
  BuildTimeMask(dos, settings);
  return line;
}

CommandLine ReadCommandLine(Dos& dos, const std::vector<std::string>& arguments,
                            DateTimeSettings& settings) {
  return ReadCommandLine(dos, CommandArguments{.Arguments = arguments}, settings);
}

CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings) {
  return ReadCommandLine(dos, SplitCommandTail(tail), settings);
}

}  // namespace notix
