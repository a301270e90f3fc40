// SPDX-FileCopyrightText: 2026 The Zindle developers
// SPDX-License-Identifier: MIT
// The read position's advance: the closed form must give exactly what one
// step of 1.0 at a time gives, wherever stepping ends.
#include <cmath>
#include <limits>

#include "EngineFixture.h"
#include "ExactMath.h"

namespace {

// Serves as the reference for advancePhase: a phase of exactly 1 takes no step, so a positive
// phase ends above 0 and at most at 1. From 7.25 at position 0 in a loop of 2, seven steps leave
// 0.25 at position 1.
void stepOneAtATime(float& phase, int32_t& position, int32_t loopLength) {
  while (phase > 1.0f) {
    phase = phase - 1.0f;
    position = position + 1;
    if (!(position < loopLength)) position = 0;
  }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTwo24 = 16777216.0f;

}  // namespace

TEST(PhaseAdvanceTest, MatchesStepping) {
  // Below 2^24 each subtraction of 1 is exact, so the results can be compared bit for bit. The
  // last two phases must come back untouched.
  const float phases[] = {0.0f,   0.5f,    1.0f,        std::nextafter(1.0f, 2.0f),   1.5f,  2.0f, 3.0f, 7.25f,
                          999.0f, 1000.5f, 123456.789f, std::nextafter(kTwo24, 0.0f), -0.0f, -3.5f};
  const int32_t loops[] = {1, 2, 1000};
  for (int32_t loop : loops) {
    for (int32_t start : {0, loop / 2, loop - 1}) {
      for (float phi : phases) {
        SCOPED_TRACE(testing::Message() << "loop " << loop << " position " << start << " phase " << phi);
        float expectedPhase = phi, gotPhase = phi;
        int32_t expectedPosition = start, gotPosition = start;
        stepOneAtATime(expectedPhase, expectedPosition, loop);
        advancePhase(gotPhase, gotPosition, loop);
        // Comparing bits tells -0.0 from 0.0, which float equality would not.
        EXPECT_EQ(bitCast<uint32_t>(gotPhase), bitCast<uint32_t>(expectedPhase));
        EXPECT_EQ(gotPosition, expectedPosition);
      }
    }
  }
}

TEST(PhaseAdvanceTest, WholeNumbersWrapToPhaseOne) {
  for (float phi : {2.0f, 3.0f, 4096.0f}) {
    int32_t p = 0;
    // The loop is longer than the 4095 steps that 4096 takes, so the position never wraps here.
    advancePhase(phi, p, 1 << 20);
    EXPECT_EQ(phi, 1.0f);
  }
}

TEST(PhaseAdvanceTest, PhasesThatSteppingCouldNeverFinishDropToZero) {
  for (float phi : {kTwo24, 1e30f, std::numeric_limits<float>::max(), kInf}) {
    SCOPED_TRACE(phi);
    int32_t p = 17;
    advancePhase(phi, p, 1000);
    EXPECT_EQ(phi, 0.0f);
    // The position must stay put although the phase is dropped.
    EXPECT_EQ(p, 17);
  }
  float nan = std::numeric_limits<float>::quiet_NaN();
  int32_t p = 5;
  // NaN > 1 is false, so stepping would leave both values alone too.
  advancePhase(nan, p, 1000);
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(p, 5);
}
