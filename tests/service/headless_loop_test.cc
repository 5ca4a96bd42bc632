// The console main loop on the manual clock: timers tick at their own intervals, a timer that is
// switched on starts a whole period from then, and handed-over work runs on the loop's turn.
#include "service/headless_loop.h"

#include <gtest/gtest.h>

#include "../monitor/monitor_rig.h"
#include "monitor/inline_workers.h"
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

// In simulated time the loop jumps from one due timer or scenario change to the next: an hour
// of monitoring is one detection and a poll every 5 s, a pull is seen at the next poll, and the
// clock ends exactly where the run should.
TEST(HeadlessLoop, SimulatedRunJumpsToTheNextThingThatHappens) {
  virtual_enclosure::Scenario scenario = virtual_enclosure::DefaultScenario();
  virtual_enclosure::ScenarioEvent pull;
  pull.at = std::chrono::seconds(1800);
  pull.kind = virtual_enclosure::EventKind::kDiskPulled;
  pull.drive = 1;
  pull.port = 1;
  scenario.events.push_back(pull);
  testing::MonitorRig rig(scenario);
  HeadlessLoop loop{rig.monitor, rig.view, rig.clock};
  InlineMonitorWorkers workers(rig.monitor, rig.clock);
  std::vector<std::chrono::nanoseconds> changes_asked;
  rig.monitor.Start();
  loop.RunSimulated(3600, rig.clock,
                    {.run_workers = [&] { return workers.RunDue(); },
                     .next_change =
                         [&] {
                           const auto next = rig.io.NextChange();
                           changes_asked.push_back(next.value_or(std::chrono::nanoseconds::max()));
                           return next.value_or(std::chrono::nanoseconds::max());
                         }});
  EXPECT_EQ(rig.clock.SinceStart(), std::chrono::seconds(3600));
  EXPECT_EQ(rig.monitor.detections_run(), 1);
  // One poll per 5 s after the detection (give or take the first and the last).
  EXPECT_NEAR(rig.monitor.poll_counter(), 3600 / 5, 3);
  EXPECT_EQ(rig.monitor.records()[1].disk_state(Disk::kHdd2), DiskState::kAbsent);
  EXPECT_EQ(changes_asked.front(), std::chrono::seconds(1800));
  EXPECT_EQ(changes_asked.back(), std::chrono::nanoseconds::max());
}

}  // namespace
}  // namespace ririzuv
