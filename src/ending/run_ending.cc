/*
 * Builds the endings for host failures and signals, maps each ending to its exit number, and keeps
 * a single pending stop request that a signal handler sets and the run later takes.
 */
#include "ending/run_ending.h"

#include <atomic>

namespace notix {
namespace {

// Set by a signal handler, or by another thread: lock-free, so both may.
std::atomic<int> gStopSignal = 0;
// Fails the build where this atomic would need a lock, which a signal handler could not take.
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

RunEnding RunEnding::HostFailure(notix::DosError error, FailureLocation where) {
  RunEnding ending(EndCode::kHostFailure, std::move(where));
  ending.DosError = error;
  return ending;
}

RunEnding RunEnding::BySignal(int signal) {
  RunEnding ending(EndCode::kSignal);
  ending.Signal = signal;
  return ending;
}

int RunEnding::Number() const {
  switch (Code) {
    case EndCode::kHostFailure:
      return static_cast<int>(DosError);
    case EndCode::kSignal:
      // SIGINT, signal 2, gives 130.
      return 128 + Signal;
    default:
      return static_cast<int>(Code);
  }
}

void RequestStop(int signal) { gStopSignal = signal; }

void EndRunIfStopRequested() {
  // The exchange reads and clears the request in one step, so one signal ends the run once; zero
  // means none is pending.
  if (const int signal = gStopSignal.exchange(0)) throw RunEnding::BySignal(signal);
}

void ClearStopRequest() { gStopSignal = 0; }

}  // namespace notix
