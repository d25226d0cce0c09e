#pragma once
// The command line: the help and clock switches and the include list, and
// the paths derived from them.

#include <map>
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
  // The list directory's description file, located once after the
  // directory was listed (BuildCatalogue): every reading and writing of it
  // goes there.
  HeldFile DescFile;
};

// The command line's arguments made from the program's.
struct CommandArguments {
  // Each host path in drive form and whole, blanks included
  // ("/home/ann/My Documents"); every other argument split at blanks and
  // control characters, as DOS hands its command tail over.
  std::vector<std::string> Arguments;
  // The host paths among `Arguments`, by their place there, each as given:
  // the directory such a path names is opened by these bytes.
  std::map<std::size_t, std::string> HostPaths = {};
  // The first host path that lies on no mapped drive, as written; when there
  // is one, `Arguments` is left incomplete and the run must not start.
  std::optional<std::string> PathOnNoDrive = {};
};
CommandArguments ReadProgramArguments(Dos& dos, const std::vector<std::string>& args);

// The runs of characters above the blank; there is no quoting.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// Reads the command line: its switches and include list (ReadIncludeList),
// the paths (ExpandIncludeList, which opens and holds the list directory
// for the rest of the run), and the time picture settled from the country
// and TimeChoice (BuildTimeMask). Ends the run with code 5 for a help
// request or a malformed command line.
CommandLine ReadCommandLine(Dos& dos, const CommandArguments& arguments,
                            DateTimeSettings& settings);
// The same for arguments that hold no host path.
CommandLine ReadCommandLine(Dos& dos, const std::vector<std::string>& arguments,
                            DateTimeSettings& settings);
// The same for a DOS command tail, split at blanks.
CommandLine ReadCommandLine(Dos& dos, std::string_view tail, DateTimeSettings& settings);

// The include list the arguments give, in the case it was typed in.
struct IncludeList {
  std::string Text;  // "*.*" when there is none
  // The first item's argument, when it is a host path: its bytes as given,
  // and how much of Text its drive form takes.
  std::optional<std::string> HostPath = {};
  std::size_t HostPathTextLength = 0;
};

// The include list of `arguments`. The clock switches set TimeChoice, a
// later one winning; "/?" and a malformed list end the run with code 5.
IncludeList ReadIncludeList(const CommandArguments& arguments, DateTimeSettings& settings);

// The paths of the include list, whole however long, with the list
// directory held (Dos::HoldDirectory, Dos::HoldHostDirectory) and its
// description file located. The list directory is what the first item
// names when that is a directory; else the part of the list before its last
// backslash, or the current directory itself when there is none. What is
// shown is lowered.
CommandLine ExpandIncludeList(Dos& dos, const IncludeList& includeList);

}  // namespace notix
