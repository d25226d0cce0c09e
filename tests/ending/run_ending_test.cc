/*
 * Checks the exit numbers of run endings: both a usage ending and an access-denied host failure
 * give 5, and a signal ending gives 128 plus the signal. A stop requested with SIGTERM makes
 * EndRunIfStopRequested throw once.
 */
#include "ending/run_ending.h"

#include <gtest/gtest.h>

#include <csignal>

namespace notix {
namespace {

TEST(RunEndingTest, TheNumberOfEachKindOfEnding) {
  EXPECT_EQ(RunEnding(EndCode::kUsage).Number(), 5);
  const FailureLocation where{"writing", "c:\\x", "denied"};
  EXPECT_EQ(RunEnding::HostFailure(DosError::kAccessDenied, where).Number(), 5);
  // Access denied is no usage.
  EXPECT_NE(RunEnding::HostFailure(DosError::kAccessDenied, {}).Code, EndCode::kUsage);
  EXPECT_EQ(RunEnding::BySignal(SIGHUP).Number(), 128 + SIGHUP);
}

TEST(StopRequestTest, EndsTheRunOnceWithTheSignalsCode) {
  // No stop has been requested yet.
  EXPECT_NO_THROW(EndRunIfStopRequested());
  RequestStop(SIGTERM);
  try {
    EndRunIfStopRequested();
    FAIL() << "no ending";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Code, EndCode::kSignal);
    EXPECT_EQ(ending.Number(), 128 + SIGTERM);
    EXPECT_EQ(ending.Signal, SIGTERM);
    EXPECT_FALSE(ending.Location.has_value());
  }
  EXPECT_NO_THROW(EndRunIfStopRequested());  // the request was taken
}

}  // namespace
}  // namespace notix
