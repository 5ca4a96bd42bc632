// The console main loop on the manual clock: timers tick at their own intervals, a timer that is
// switched on starts a whole period from then, and handed-over work runs on the loop's turn.
#include "service/headless_loop.h"

#include <gtest/gtest.h>

#include "../monitor/monitor_rig.h"
#include "monitor/monitor_flags.h"

namespace ririzuv {
namespace {

using std::chrono::milliseconds;

struct LoopRig {
  testing::MonitorRig rig;
  HeadlessLoop loop{rig.monitor, rig.view, rig.clock};

  void RunFor(milliseconds span, milliseconds step = milliseconds(100)) {
    for (milliseconds t{0}; t < span; t += step) {
      rig.clock.Advance(step);
      loop.Turn();
      rig.monitor.DetectThreadStep();
    }
  }
};

TEST(HeadlessLoop, TimerSwitchedOnStartsAFreshPeriod) {
  LoopRig r;
  r.rig.monitor.Start();  // Timer4 on; the first detection is requested
  r.loop.Turn();
  r.rig.monitor.DetectThreadStep();
  // Timer4 first ticks 500 ms after it was switched on and adopts the detection, switching
  // Timer2 on (and asking for a poll and a SMART refresh).
  r.RunFor(milliseconds(500));
  ASSERT_EQ(r.rig.monitor.current().count, 2);
  ASSERT_TRUE(r.rig.view.IsTimerEnabled(2));
  const uint8_t after_detection = r.rig.monitor.flags.WorkRequest.load();
  EXPECT_EQ(after_detection & work::kAfterDetection, work::kAfterDetection);

  // 5 s after start is no tick of Timer2: it was switched on at 500 ms.
  r.RunFor(milliseconds(4500));
  EXPECT_EQ(r.rig.monitor.flags.WorkRequest.load(), after_detection);
  // Its first tick comes at 5.5 s and arms the poll (dropping what was pending).
  r.RunFor(milliseconds(500));
  EXPECT_EQ(r.rig.monitor.flags.WorkRequest.load(), work::kPollArmed);
  // The next one 5 s later requests the poll.
  r.RunFor(milliseconds(5000));
  EXPECT_EQ(r.rig.monitor.flags.WorkRequest.load(), work::kPollArmed | work::kPoll);
}

TEST(HeadlessLoop, TurnReportsWhenTheNextEnabledTimerIsDue) {
  LoopRig r;
  const auto t0 = r.rig.clock.SinceStart();
  // Before start-up only Timer5 is on, and its tick has no work: nothing to wake up for.
  ASSERT_TRUE(r.rig.view.IsTimerEnabled(5));
  EXPECT_EQ(r.loop.Turn(), std::chrono::nanoseconds::max());
  r.rig.monitor.Start();
  EXPECT_EQ(r.loop.Turn(), t0 + milliseconds(500));  // Timer4 is now on
  r.rig.view.SetTimerEnabled(4, false);
  EXPECT_EQ(r.loop.Turn(), std::chrono::nanoseconds::max());
}

TEST(HeadlessLoop, HandedOverWorkRunsOnTheLoopsTurn) {
  LoopRig r;
  bool ran = false;
  std::thread worker([&] { r.loop.RunOnMainThread([&] { ran = true; }); });
  while (!ran) r.loop.Turn();
  worker.join();
  EXPECT_TRUE(ran);
  // After Quit, a hand-over returns at once instead of waiting for a loop that is gone.
  r.loop.Quit();
  bool late = false;
  r.loop.RunOnMainThread([&] { late = true; });
  EXPECT_FALSE(late);
}

}  // namespace
}  // namespace ririzuv
