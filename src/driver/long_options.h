#pragma once
// The long options a Linux user tries on any program (--help, --version).
// They are answered before anything is set up: the answer goes to standard
// output, the run ends with exit code 0 and nothing is scanned. Every other
// argument that begins with "-" stays a switch of the command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notix {

inline constexpr std::string_view kVersion = "1.08";

// The answer to the first long option among `args`, or nothing when there
// is none.
std::optional<std::string> LongOptionAnswer(const std::vector<std::string>& args);

// The usage text, then what is particular to Linux: quoting, host paths,
// the long options, the environment variables and the manual.
std::string HelpText();

}  // namespace notix
