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
  const std::size_t firstItemEnd = std::min(text.find_first_of(kSeparatorChars), text.size());
  std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(firstItemEnd), '/', '\\');
  return text;
}

// The current directory of `drive` without its drive, ending in a
// backslash ("\\" or "\\WORK\\"): what a relative path starts from. A drive
// that is no letter has no current directory: its root stands in.
std::string BaseDirectory(Dos& dos, std::optional<int> drive) {
  const std::string current = drive ? dos.CurrentDirectory(*drive) : std::string();
  std::string base = current.size() > 2 ? current.substr(2) : std::string("\\");
  if (base.back() != '\\') base += '\\';
  return base;
}

// The path `text` ("\\..." below a drive) with its "." and ".." components
// resolved, never above the root; a trailing backslash stays.
std::string WithDotsResolved(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t pos = 1; pos <= text.size();) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string resolved = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) resolved += '\\';
    resolved += parts[i];
  }
  if (text.back() == '\\' && !parts.empty()) resolved += '\\';
  return resolved;
}

}  // namespace

CommandArguments ReadProgramArguments(Dos& dos, const std::vector<std::string>& args) {
  CommandArguments arguments;
  for (const std::string& arg : args) {
    ProgramArgument taken = dos.ReadProgramArgument(arg);
    switch (taken.Kind) {
      case ArgumentKind::kHostPath:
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

std::string ExpandPathAsWritten(Dos& dos, std::string_view path) {
  std::string text = WithBackslashesInFirstItem(path);
  std::optional<int> drive = dos.CurrentDrive();
  char letter = static_cast<char>('a' + *drive - 1);
  if (NamesDrive(text)) {
    // The drive stays as it was written, even one that cannot exist ("1:"),
    // for the scan to report.
    letter = text[0];
    drive = DriveNumber(letter);
    text.erase(0, 2);
  }
  if (text.empty() || text.front() != '\\') text = BaseDirectory(dos, drive) + text;
  return std::string(1, letter) + ":" + WithDotsResolved(text);
}

bool IsDirectory(Dos& dos, const std::string& path) {
  std::string startDir = dos.CurrentDirectory(0);
  std::string namedDir = startDir;
  if (NamesDrive(path)) {
    const std::optional<int> drive = DriveNumber(path[0]);
    namedDir = drive ? dos.CurrentDirectory(*drive) : std::string();
  }
  std::string copy = path;
  if (copy.size() > 3 && copy.back() == '\\') copy.pop_back();
  bool answer = false;
  if (dos.ChangeDirectory(copy) == DosError::kNone) {
    answer = dos.ChangeDirectory(namedDir) == DosError::kNone;
  }
  if (const DosError error = dos.ChangeDirectory(startDir); error != DosError::kNone) {
    throw RunEnding::HostFailure(
        error, FailureLocation{"returning to the directory", startDir, "path not found"});
  }
  return answer;
}

std::string ReadIncludeList(const std::vector<std::string>& arguments, DateTimeSettings& settings) {
  // Nothing is cut: a cut path names another file.
  std::string includeList = "*.*";
  int specArgCount = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (StartsWithOneOf(arg, kSwitchChars)) {
      ApplySwitch(Cp437LowerCaseMap(arg), settings);
      continue;
    }
    ++specArgCount;
    if (specArgCount == 1) {
      includeList = arg;
    } else if (StartsWithOneOf(arg, kSeparatorChars)) {
      includeList += arg;
      // A separator standing alone joins the next argument, whatever it is.
      if (arg.size() == 1) {
        if (i + 1 >= arguments.size()) EndRun(EndCode::kUsage);
        includeList += arguments[++i];
      }
    } else {
      EndRun(EndCode::kUsage);  // a second item not joined by a separator
    }
  }
  return includeList;
}

CommandLine ExpandIncludeList(Dos& dos, std::string_view includeList) {
  // The path as written keeps the host's spelling of the current directory
  // for the directory to be held; what is shown is lowered.
  std::string written = ExpandPathAsWritten(dos, includeList);
  if (IsDirectory(dos, written) && written.back() != '\\') written += '\\';
  const std::size_t dirEnd = written.rfind('\\') + 1;
  const std::string full = Cp437LowerCaseMap(written);
  CommandLine line;
  line.ListDir = full.substr(0, dirEnd);
  line.PatternList = full.substr(dirEnd);
  if (line.PatternList.empty()) line.PatternList = "*.*";
  line.ScanPath = line.ListDir + "*.*";
  line.DescFilePath = line.ListDir + "DESCRIPT.ION";
  line.FullSpec = line.ListDir + line.PatternList;
  line.ListDirAsWritten = written.substr(0, dirEnd);
  return line;
}

CommandLine ReadCommandLine(Dos& dos, const std::vector<std::string>& arguments,
                            DateTimeSettings& settings) {
  const std::string includeList = ReadIncludeList(arguments, settings);
  CommandLine line = ExpandIncludeList(dos, includeList);
  BuildTimeMask(dos, settings);
  return line;
}

CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings) {
  return ReadCommandLine(dos, SplitCommandTail(tail), settings);
}

void HoldListDirectory(Dos& dos, const CommandLine& line) {
  dos.HoldDirectory(line.ListDir, line.ListDirAsWritten);
}

}  // namespace notix
