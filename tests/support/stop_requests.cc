// A signal raised in one test (the terminal's handler records it as a stop
// request) must not end a file read in the next: each test starts without
// a request, as each run of the program does.

#include <gtest/gtest.h>

#include "ending/run_ending.h"

namespace notix {
namespace {

class ClearStopRequests : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ClearStopRequest(); }
};

[[maybe_unused]] const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ClearStopRequests);
  return true;
}();

}  // namespace
}  // namespace notix
