// Device changes that never settle (a flapping USB device) must neither stop the polling of the
// enclosures that are there nor put the detection off for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "form/main_thread_dispatcher.h"
#include "monitor/monitor.h"
#include "monitor_rig.h"

namespace ririzuv {
namespace {

namespace ve = virtual_enclosure;
using namespace std::chrono_literals;
using testing::MonitorRig;

// The window's timers on the manual clock: Timer4 every 500 ms, Timer2 every 5 s, the worker
// threads' steps after each tick. `each_tick` runs first, with the tick's number.
template <typename EachTick>
void RunTicks(MonitorRig& rig, int ticks, EachTick each_tick) {
  InlineDispatcher dispatcher;
  Monitor& m = rig.monitor;
  for (int tick = 1; tick <= ticks; ++tick) {
    rig.clock.Advance(500ms);
    each_tick(tick);
    m.Timer4Timer();
    if (tick % 10 == 0) m.Timer2Timer();
    if (m.flags.DetectRequest) (void)m.DetectThreadStep();
    (void)m.TRaidThreadStep(dispatcher);
  }
}

TEST(DeviceBurstTest, DiskPulledWhileADeviceTogglesEveryTwoSecondsIsReportedWithinTwoPolls) {
  ve::Scenario s = ve::DefaultScenario();
  s.drives[3] = ve::PlainDiskSetup();  // the flapping device
  ve::ScenarioEvent pull;
  pull.at = 15s;
  pull.kind = ve::EventKind::kDiskPulled;
  pull.drive = 1;
  pull.port = 1;
  s.events.push_back(pull);
  MonitorRig rig(s);
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  const auto start = rig.clock.SinceStart();

  std::optional<std::chrono::nanoseconds> reported;
  bool attached = true;
  RunTicks(rig, 120, [&](int tick) {
    if (tick % 4 == 0) {
      attached = !attached;
      rig.io.SetAttached(3, attached);
      m.OnDeviceChange();
    }
    if (!reported && m.records()[1].disk_state(Disk::kHdd2) == DiskState::kAbsent) {
      reported = rig.clock.SinceStart() - start;
    }
  });
  ASSERT_TRUE(reported) << "the pull was never reported";
  EXPECT_LE(*reported, 15s + 20s);  // two poll periods of 10 s
}

TEST(DeviceBurstTest, AnEnclosureArrivingDuringEndlessChangesIsDetectedWithinTwentySeconds) {
  ve::Scenario s = ve::DefaultScenario();
  s.drives[2].attached = false;
  MonitorRig rig(s);
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  ASSERT_EQ(m.current().count, 1);
  rig.io.SetAttached(2, true);
  m.OnDeviceChange();
  int seen_at = 0;
  // Unrelated changes every 2 s keep restarting the quiet period.
  RunTicks(rig, 60, [&](int tick) {
    if (tick % 4 == 0) m.OnDeviceChange();
    if (!seen_at && m.current().count == 2) seen_at = tick;
  });
  ASSERT_NE(seen_at, 0) << "the burst put the detection off for ever";
  EXPECT_LE(seen_at, 42);  // forty ticks, then the detection and its adoption
}

}  // namespace
}  // namespace ririzuv
