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
};

// The command line's arguments made from the program's.
struct CommandArguments {
  // Each host path in drive form and whole, blanks included
  // ("/home/ann/My Documents"); every other argument split at blanks and
  // control characters, as DOS hands its command tail over.
  std::vector<std::string> items;
  // The first host path that lies on no mapped drive, as written; when there
  // is one, `items` is left incomplete and the run must not start.
  std::optional<std::string> pathOnNoDrive;
};
CommandArguments ReadProgramArguments(Dos& dos, const std::vector<std::string>& args);

// The runs of characters above the blank; there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// Reads the switches and the include list from `arguments`, sets TimeChoice
// and builds the paths (whole, however long), settles the time picture, and
// holds the list directory open for the rest of the run. Ends the run with
// code 5 for a help request or a malformed command line.
CommandLine ReadCommandLine(Dos& dos, const std::vector<std::string>& arguments,
                            DateTimeSettings& settings);
// The same for a DOS command tail, split at blanks.
CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings);

// `path` as a full path against the current drive and its directory, with
// "." and ".." components resolved (never above the root), spelled as
// written: the current directory as the host spells it, the rest as given.
// The command line lowers the case of the result for the paths it shows.
std::string ExpandPathAsWritten(Dos& dos, std::string_view path);

// True when `path` names an existing directory. Leaves the current drive and
// the drives' current directories as it found them.
bool IsDirectory(Dos& dos, const std::string& path);

}  // namespace notix
