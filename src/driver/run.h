#pragma once
// The main sequence of a run and its single way out.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "dos/dos.h"
#include "driver/command_line.h"
#include "kit/keyboard.h"
#include "kit/screen.h"

namespace notix {

// What the facilities set up before the run hands over to it. The types
// are written in full where a field bears its type's name.
struct Facilities {
  notix::Dos& Dos;
  notix::Screen& Screen;
  notix::Keyboard* Keyboard = nullptr;  // null without a terminal: the rows are listed instead
  bool Utf8 = false;                    // the display shows code page 437 as UTF-8
  std::function<void(std::string_view)> WriteListing = {};  // listed rows, each with its line end
  std::function<void(std::string_view)> WriteReport = {};   // the failure report line
  std::function<void()> CleanUp = {};                       // the facilities' own clean-up
  // NOTIX_CODEPAGE: the description file's encoding.
  std::optional<Encoding> ForcedEncoding = {};
};

// Runs NOTIX with the command line's arguments (ReadProgramArguments makes
// them from the program's) and returns the process exit code.
int RunNotix(const CommandArguments& args, Facilities& facilities);
// The same with arguments that hold no host path.
int RunNotix(const std::vector<std::string>& args, Facilities& facilities);

}  // namespace notix
