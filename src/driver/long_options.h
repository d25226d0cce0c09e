#pragma once
// The options a Linux user tries on any program (--help, -h, --version),
// and those the user mistyped. They are answered before anything is set up
// and nothing is scanned: --help, -h and --version on standard output with
// exit code 0, an argument beginning with "--" that NOTIX does not know
// with a one-line hint on standard error and exit code 2, as GNU tools
// answer (the DOS rules would take it for a switch and ignore it, so that
// `notix --gte setup.sh` silently listed setup.sh). Every other argument
// that begins with "-" or "/" stays a switch of the command line: -? and
// /? keep the usage screen.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notix {

inline constexpr std::string_view kVersion = "1.08";

// What the program answers to an option of its own.
struct OptionAnswer {
  std::string Text;      // whole lines
  bool IsError = false;  // for standard error
  int ExitCode = 0;
};

// The answer to the first of `args` that is such an option, or nothing when
// none is, or when a help switch of the command line (/?, -?) comes first.
std::optional<OptionAnswer> LongOptionAnswer(const std::vector<std::string>& args);

// Gives `answer` through `out` (standard output) or `err` (standard error)
// and returns the exit code. `out` ends the run on a failure to write (a
// full device, a closed output): the report goes to `err` and the failure's
// code is returned, as for the listing.
int GiveOptionAnswer(const OptionAnswer& answer, const std::function<void(std::string_view)>& out,
                     const std::function<void(std::string_view)>& err);

// The usage text, then what is particular to Linux: quoting, host paths,
// the long options, the environment variables and the manual.
std::string HelpText();

}  // namespace notix
