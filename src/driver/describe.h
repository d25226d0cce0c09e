#pragma once
// Descriptions from scripts, without the list: `--get FILE...`,
// `--set FILE TEXT`, `--remove FILE...` and `--set-from FILE`, which reads
// --get's lines back. The files are taken a directory at a time, each
// description file read once, and written through the one save of the
// program.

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

// Whether the program's arguments ask for a script command.
bool IsDescribeCommand(const std::vector<std::string>& args);

// Runs the script command of `args` and returns the process exit code:
// 0; 1 when a file does not exist, a text cannot be written in the file's
// encoding, or a line of --set-from is malformed; 2 for a malformed
// command; the code of a failed save.
int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities);

}  // namespace notix
