#pragma once
// The command line: the help and clock switches and the include list, and
// the paths derived from them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datetime/country.h"
#include "dos/dos.h"

namespace notix {

struct CommandLine {
  std::string ListDir;       // drive, colon and directory, ending in a backslash
  std::string PatternList;   // what follows ListDir; "*.*" when nothing does
  std::string ScanPath;      // ListDir + "*.*"
  std::string DescFilePath;  // ListDir + "DESCRIPT.ION"
  std::string FullSpec;      // ListDir + PatternList
  // ListDir before it was lowered: the current directory as the host
  // spells it, the rest as given. The list directory is held under this
  // spelling, so that the directory opened is the one listed even beside
  // a sibling that differs from it only in case.
  std::string ListDirAsWritten;
};

// The command line's arguments made from the program's.
struct CommandArguments {
  // Each host path in drive form and whole, blanks included
  // ("/home/ann/My Documents"); every other argument split at blanks and
  // control characters, as DOS hands its command tail over.
  std::vector<std::string> Arguments;
  // The first host path that lies on no mapped drive, as written; when there
  // is one, `Arguments` is left incomplete and the run must not start.
  std::optional<std::string> PathOnNoDrive;
};
CommandArguments ReadProgramArguments(Dos& dos, const std::vector<std::string>& args);

// The runs of characters above the blank; there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// Reads the command line: its switches and include list (ReadIncludeList),
// the paths (ExpandIncludeList), and the time picture settled from the
// country and TimeChoice (BuildTimeMask). Ends the run with code 5 for a
// help request or a malformed command line.
CommandLine ReadCommandLine(Dos& dos, const std::vector<std::string>& arguments,
                            DateTimeSettings& settings);
// The same for a DOS command tail, split at blanks.
CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings);

// The include list of `arguments`, in the case it was typed in; "*.*" when
// there is none. The clock switches set TimeChoice, a later one winning;
// "/?" and a malformed list end the run with code 5.
std::string ReadIncludeList(const std::vector<std::string>& arguments, DateTimeSettings& settings);

// The paths of the include list, whole however long: its first item
// expanded against the current drive and directory, a backslash added when
// it names a directory, and the whole lowered.
CommandLine ExpandIncludeList(Dos& dos, std::string_view includeList);

// Opens the list directory and holds it for the rest of the run
// (Dos::HoldDirectory). A directory that cannot be opened is left for the
// search to report.
void HoldListDirectory(Dos& dos, const CommandLine& line);

// `path` as a full path against the current drive and its directory, with
// "." and ".." components resolved (never above the root), spelled as
// written: the current directory as the host spells it, the rest as given.
std::string ExpandPathAsWritten(Dos& dos, std::string_view path);

// True when `path` names an existing directory. Leaves the current drive and
// the drives' current directories as it found them.
bool IsDirectory(Dos& dos, const std::string& path);

}  // namespace notix
