#pragma once
// The main sequence of a run and its single way out.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "dos/dos.h"
#include "kit/keyboard.h"
#include "kit/screen.h"

namespace notix {

// What the facilities set up before the run hands over to it.
struct Facilities {
  Dos& dos;
  Screen& screen;
  Keyboard* keyboard = nullptr;  // null without a terminal: the rows are listed instead
  bool utf8 = false;             // the display shows code page 437 as UTF-8
  std::function<void(std::string_view)> writeListing;  // one listed row, without line end
  std::function<void(std::string_view)> writeReport;   // the failure report line
  std::function<void()> cleanUp;                       // the facilities' own clean-up
  std::optional<Encoding> forcedEncoding;  // NOTIX_CODEPAGE: the description file's encoding
};

// Runs NOTIX with the command line's arguments (ReadProgramArguments makes
// them from the program's) and returns the process exit code.
int RunNotix(const std::vector<std::string>& args, Facilities& facilities);

}  // namespace notix
