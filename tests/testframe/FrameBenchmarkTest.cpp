// The soak of the benchmark, short: fifty online sessions of a new DTM in one frame process (going
// online, a poll, an upload, going offline), none failing, and the process holding no more
// handles, threads and memory after the last than after the tenth.
#include <gtest/gtest.h>

#include "FrameBenchmark.h"
#include "TestSupport.h"

namespace {

TEST(FrameBenchmark, FiftySessionsLeaveNothingBehind)
{
    testsupport::ComApartment com;
    const frame::SoakFigures soak = frame::CFrameBenchmark::Soak(50);
    EXPECT_EQ(50u, soak.cycles);
    EXPECT_EQ(0u, soak.failed) << soak.firstFailure;
    EXPECT_LE(soak.handleGrowth, frame::SoakHandleBound(soak.cycles));
    EXPECT_LE(soak.threadGrowth, frame::kSoakThreadBound);
    EXPECT_LE(soak.privateMbGrowth, frame::kSoakPrivateMbBound);
}

} // namespace
