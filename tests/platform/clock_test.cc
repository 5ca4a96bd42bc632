/*
 * Checks the manual test clock: sleeps and explicit advances both move its monotonic, wall and
 * tick readings together, only sleeps add to the slept total, and the millisecond tick count wraps
 * at 32 bits.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ManualClockTest, SleepAndAdvanceMoveTimeButOnlySleepCountsAsSlept) {
  ManualClock clock;
  const auto wall_start = clock.WallNow();
  clock.Sleep(milliseconds(200));
  clock.SleepMs(300);
  clock.Advance(seconds(5));
  clock.Sleep(milliseconds(-1));  // a negative wait is no wait

  // 200 + 300 slept plus 5000 advanced gives 5500 ms; the negative sleep adds nothing.
  EXPECT_EQ(clock.SinceStart(), milliseconds(5500));
  EXPECT_EQ(clock.TickCountMs(), 5500u);
  EXPECT_EQ(clock.Slept(), milliseconds(500));
  EXPECT_EQ(clock.WallNow() - wall_start, milliseconds(5500));
}

TEST(ManualClockTest, TickCountWrapsLikeA32BitCounter) {
  ManualClock clock;
  // 0x100000000 ms is one full wrap of a 32-bit count, so only the extra 42 ms remain.
  clock.Advance(milliseconds(0x100000000LL + 42));
  EXPECT_EQ(clock.TickCountMs(), 42u);
}

}  // namespace
}  // namespace ririzuv
