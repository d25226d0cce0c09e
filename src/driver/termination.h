#pragma once
// The single termination handler: every ending of a run, the ordinary one
// and every failure, passes through it once. It turns the termination code
// into a message, the usage screen or the exit banner, and fixes the
// process exit code.

#include <cstdint>
#include <string>

#include "ending/run_ending.h"
#include "kit/screen.h"

namespace notix {

struct TerminationContext {
  notix::Screen& Screen;
  uint8_t StartAttr;
  const std::string& FullSpec;
  bool BannerShown;     // false without a terminal: the banner is left out
  bool Saving = false;  // the ending came while the description file was being saved
  // The list holds as many rows as it can: a code 199 outside a save came
  // from the entries of the directory, which a pattern narrows.
  bool ListFull = false;
};

// Writes what the ending shows and returns the process exit code. May clear
// `ending.Location` (a disk write-protected and a drive not ready stand
// alone).
int TerminationHandler(RunEnding& ending, const TerminationContext& context);

// The one-line report of an ending that carries a failure location.
std::string FailureReport(const RunEnding& ending);

}  // namespace notix
