#pragma once
// Descriptions from scripts, one file at a time: `--get FILE...`,
// `--set FILE TEXT` and `--remove FILE...`. They never open the list and
// write through the one save of the program.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "dos/dos.h"

namespace notix {

// What the one-file commands need of the host.
struct DescribeFacilities {
  notix::Dos& Dos;
  std::function<void(std::string_view)> Out;  // one line, without its end
  std::function<void(std::string_view)> Err;  // one line, without its end
  bool Utf8 = false;                          // the locale's character set is UTF-8
  std::optional<Encoding> ForcedEncoding;     // NOTIX_CODEPAGE
};

// What the description file of its directory says of a file named by a
// host path, for the commands that bridge descriptions to other stores.
struct FileDescription {
  std::string Arg;       // as given
  HeldFile File;         // located once; no HostName when the path names no file
  bool Refused = false;  // a description file, which takes no description
  bool Exists = false;   // something stands under its name
  // The description's own text (before another program's data), as UTF-8;
  // nothing when the file has no record.
  std::optional<std::string> Text;
  bool Lossless = true;  // every byte of it is a character in the file's encoding
};

// The descriptions of `files` (host paths), in the order given. A
// description file that cannot be read ends the command.
std::vector<FileDescription> ReadFileDescriptions(const std::vector<std::string>& files,
                                                  DescribeFacilities& facilities);

// A description to give a file from another store.
struct DescriptionImport {
  std::string File;         // a host path
  std::string Text;         // UTF-8
  bool ReplaceOwn = false;  // also replace a description of its own that differs
};

struct ImportOutcome {
  int Problems = 0;  // imports that could not be made, each reported
  int KeptOwn = 0;   // files that kept a description of their own
};

// Gives the files their descriptions through the one save, one save for
// each directory. Whether a file has a description of its own is decided
// on the description file as the save reads it. A text the file's
// encoding cannot hold, or that would end the record's line, is reported
// and not written.
ImportOutcome ImportDescriptions(const std::vector<DescriptionImport>& imports,
                                 DescribeFacilities& facilities);

// Whether the program's arguments ask for a one-file command.
bool IsDescribeCommand(const std::vector<std::string>& args);

// Runs the one-file command of `args` and returns the process exit code:
// 0; 1 when a file does not exist or a text cannot be written in the file's
// encoding; 2 for a malformed command; the code of a failed save.
int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities);

}  // namespace notix
