#include "ending/run_ending.h"

#include <atomic>

namespace notix {
namespace {

// Set by a signal handler, or by another thread: lock-free, so both may.
std::atomic<int> gStopSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

RunEnding RunEnding::HostFailure(int dosError, FailureLocation where) {
  RunEnding ending(EndCode::kHostFailure, std::move(where));
  ending.dosError = dosError;
  return ending;
}

RunEnding RunEnding::BySignal(int signal) {
  RunEnding ending(EndCode::kSignal);
  ending.signal = signal;
  return ending;
}

int RunEnding::Number() const {
  switch (code) {
    case EndCode::kHostFailure:
      return dosError;
    case EndCode::kSignal:
      return 128 + signal;
    default:
      return static_cast<int>(code);
  }
}

void RequestStop(int signal) { gStopSignal = signal; }

void EndRunIfStopRequested() {
  if (const int signal = gStopSignal.exchange(0)) throw RunEnding::BySignal(signal);
}

void ClearStopRequest() { gStopSignal = 0; }

}  // namespace notix
