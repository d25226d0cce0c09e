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

// Whether the program's arguments ask for a one-file command.
bool IsDescribeCommand(const std::vector<std::string>& args);

// Runs the one-file command of `args` and returns the process exit code:
// 0; 1 when a file does not exist or a text cannot be written in the file's
// encoding; 2 for a malformed command; the code of a failed save.
int RunDescribeCommand(const std::vector<std::string>& args, DescribeFacilities& facilities);

}  // namespace notix
