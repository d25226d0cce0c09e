#pragma once
// Descriptions from scripts, without the list: `--get FILE...`,
// `--set FILE TEXT`, `--remove FILE...` and `--set-from FILE`, which reads
// --get's lines back. The files are taken a directory at a time, each
// description file read once, and written through the one save of the
// program. The commands that bridge descriptions to the desktop's comments
// (comment_attribute_commands.h) read and write them through these too.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "dos/dos.h"

namespace notix {

// What the script commands need of the host.
struct DescribeFacilities {
  notix::Dos& Dos;
  std::function<void(std::string_view)> Out;  // whole lines, each with its end
  std::function<void(std::string_view)> Err;  // one line, without its end
  // Reads the whole of the host file `path`, or standard input for "-":
  // 0, or the host's errno value.
  std::function<int(const std::string& path, std::string& bytes)> ReadInput;
  bool Utf8 = false;                       // the locale's character set is UTF-8
  std::optional<Encoding> ForcedEncoding;  // NOTIX_CODEPAGE
};

// The output of a script command: its lines gathered into large blocks,
// never written a line at a time, each report on standard error coming
// after the lines written before it.
class ScriptOutput {
 public:
  explicit ScriptOutput(DescribeFacilities& f) : f_(f) {}

  // One line, without its end.
  void Line(std::string_view text);
  // One report on standard error, without its end.
  void Report(std::string_view text);
  void Flush();

 private:
  DescribeFacilities& f_;
  std::string block_;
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

// The descriptions of `files` (host paths), in the order given, each
// directory's description file read once. One that cannot be read ends
// the command.
std::vector<FileDescription> ReadFileDescriptions(const std::vector<std::string>& files,
                                                  DescribeFacilities& facilities);

// A description to give a file from another store.
struct DescriptionImport {
  std::string File;         // a host path
  std::string Text;         // UTF-8
  bool ReplaceOwn = false;  // also replace a description of its own that differs
};

struct ImportOutcome {
  std::size_t Problems = 0;  // imports that could not be made, each reported
  std::size_t KeptOwn = 0;   // files that kept a description of their own
};

// Gives the files their descriptions as the script commands do: one save
// for each directory, whether a file has a description of its own decided
// on the description file as that save reads it. An import that cannot be
// made (a text the file's encoding cannot hold, a file that is gone) is
// reported on `out` and the others are made.
ImportOutcome ImportDescriptions(const std::vector<DescriptionImport>& imports,
                                 DescribeFacilities& facilities, ScriptOutput& out);

// Whether the program's arguments ask for a script command.
bool IsDescribeCommand(const std::vector<std::string>& args);

// Runs the script command of `args` and returns the process exit code:
// 0; 1 when a file does not exist, a text cannot be written in the file's
// encoding, or a line of --set-from is malformed; 2 for a malformed
// command; the code of a failed save.
int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities);

}  // namespace notix
