#pragma once
// The command line: the help and clock switches and the include list, and
// the paths derived from them.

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

// The command tail DOS would hand over: the arguments joined with blanks,
// each host path (/home/ann/docs) in drive form first.
std::string MakeCommandTail(Dos& dos, const std::vector<std::string>& args);

// The runs of characters above the blank; there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// Reads the switches and the include list from `tail`, sets TimeChoice and
// builds the paths (whole, however long), settles the time picture, and
// holds the list directory open for the rest of the run. Ends the run with code 5
// for a help request or a malformed command line.
CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings);

// `path` as a full path against the current drive and its directory, with
// "." and ".." components resolved (never above the root), in lower case.
std::string ExpandPath(Dos& dos, std::string_view path);
// The same, spelled as written: the current directory as the host spells
// it, the rest as given.
std::string ExpandPathAsWritten(Dos& dos, std::string_view path);

// True when `path` names an existing directory. Leaves the current drive and
// the drives' current directories as it found them.
bool IsDirectory(Dos& dos, const std::string& path);

}  // namespace notix
