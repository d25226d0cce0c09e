#pragma once
// The process's standard streams, for a run without a terminal and for the
// lines written before and after the screen is drawn.

#include <string_view>

namespace notix {

// True when the character set of the user's locale is UTF-8 (the program's
// own locale stays as it is).
bool LocaleIsUtf8();
// Writes all of `bytes` to standard output: 0, or the errno value of the
// failed write.
int WriteStandardOutput(std::string_view bytes);
// Writes all of `bytes` to standard error.
void WriteStandardError(std::string_view bytes);

}  // namespace notix
