#pragma once
// The terminfo database, through ncurses' low-level interface. Only
// terminfo.cc includes <term.h>, whose macros (`lines`, `columns`,
// `bell`, ...) would otherwise clash with ordinary names.

#include <string>

namespace notix {

// Sets up terminfo for `termName` (nullptr: $TERM) on `fd`; false when the
// terminal type is unknown.
bool SetUpTerminfo(const char* termName, int fd);

// The capabilities of the entry set up last: a string without padding, ""
// when the terminal lacks it; a flag; a number, -1 when the terminal lacks
// it.
std::string TerminfoString(const char* name);
bool TerminfoFlag(const char* name);
int TerminfoNumber(const char* name);

// `cap` with its parameters filled in (tiparm), padding removed; "" for an
// empty `cap`.
std::string ExpandCap(const std::string& cap, int p1, int p2 = 0);

}  // namespace notix
