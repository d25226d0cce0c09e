#pragma once
// Searching descriptions through a tree: `notix --find TEXT [DIR...]`
// prints every record whose description holds TEXT, as `path TAB
// description`, escaped as the other script commands escape. Only the
// description files are read: records of files that are gone are found
// too, and no other entry is looked at. Exit codes as grep's: 0 when
// something was found and nothing failed, 1 when nothing was found, 2
// whenever something failed (a directory that cannot be read is reported
// and passed over).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"

namespace notix {

// What the search needs of the host.
struct FindFacilities {
  std::function<void(std::string_view)> Out;  // whole lines
  std::function<void(std::string_view)> Err;  // one line, without its end
  bool Utf8 = false;                          // the locale's character set is UTF-8
  std::optional<Encoding> ForcedEncoding;     // NOTIX_CODEPAGE
};

// Whether the program's arguments ask for the search.
bool IsFindCommand(const std::vector<std::string>& args);

// Runs the search `args` asks for and returns the process exit code.
int RunFindCommand(const std::vector<std::string>& args, FindFacilities& facilities);

}  // namespace notix
