#include "ending/run_ending.h"

#include <gtest/gtest.h>

#include <csignal>

namespace notix {
namespace {

TEST(RunEndingTest, TheNumberOfEachKindOfEnding) {
  EXPECT_EQ(RunEnding(EndCode::kUsage).Number(), 5);
  EXPECT_EQ(RunEnding::HostFailure(5, FailureLocation{"writing", "c:\\x", "denied"}).Number(), 5);
  EXPECT_NE(RunEnding::HostFailure(5, {}).code, EndCode::kUsage);  // access denied is no usage
  EXPECT_EQ(RunEnding::BySignal(SIGHUP).Number(), 128 + SIGHUP);
}

TEST(StopRequestTest, EndsTheRunOnceWithTheSignalsCode) {
  EXPECT_NO_THROW(EndRunIfStopRequested());
  RequestStop(SIGTERM);
  try {
    EndRunIfStopRequested();
    FAIL() << "no ending";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.code, EndCode::kSignal);
    EXPECT_EQ(ending.Number(), 128 + SIGTERM);
    EXPECT_EQ(ending.signal, SIGTERM);
    EXPECT_FALSE(ending.location.has_value());
  }
  EXPECT_NO_THROW(EndRunIfStopRequested());  // the request was taken
}

}  // namespace
}  // namespace notix
