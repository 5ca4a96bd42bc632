// The virtual hot-plug scenario through the monitor: the enclosure on drive 2 is unplugged at
// 8 s and plugged back at 20 s; the bus announcements start Timer4's quiet period, a detection
// follows, and the adopted list loses and regains the enclosure.
#include <gtest/gtest.h>

#include <string>

#include "monitor_rig.h"
#include "virtual_enclosure/scenario.h"

namespace ririzuv {
namespace {

using std::chrono::milliseconds;

TEST(HotPlug, UnpluggedEnclosureLeavesTheListAndComesBack) {
  const auto loaded = virtual_enclosure::LoadScenarioFile(std::string(RIRIZUV_SCENARIO_DIR) +
                                                          "/enclosure-unplugged.json");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  testing::MonitorRig rig(loaded.scenario);
  int announcements = 0;
  rig.io.SetHotplugListener([&](unsigned, bool) {
    ++announcements;
    rig.monitor.OnDeviceChange();
  });
  rig.StartAndAdopt();
  ASSERT_EQ(rig.monitor.current().count, 2);

  // Steps of 500 ms, as Timer4 ticks; the detection worker runs whatever Timer4 asked for.
  std::vector<std::pair<double, int>> counts;  // (seconds, enclosures listed) at each change
  int last = rig.monitor.current().count;
  const auto start = rig.clock.SinceStart();
  while (rig.clock.SinceStart() - start < std::chrono::seconds(40)) {
    rig.clock.Advance(milliseconds(500));
    rig.io.CatchUpNow();
    rig.monitor.Timer4Timer();
    rig.monitor.DetectThreadStep();
    if (rig.monitor.current().count != last) {
      last = rig.monitor.current().count;
      counts.emplace_back(std::chrono::duration<double>(rig.clock.SinceStart() - start).count(),
                          last);
    }
  }
  EXPECT_EQ(announcements, 2);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].second, 1);
  EXPECT_EQ(counts[1].second, 2);
  // The quiet period is 5 s after the announcement; the detection then ends well inside 10 s.
  EXPECT_GT(counts[0].first, 8 + 5);
  EXPECT_LT(counts[0].first, 8 + 10);
  EXPECT_GT(counts[1].first, 20 + 5);
  EXPECT_LT(counts[1].first, 20 + 10);
  EXPECT_EQ(rig.monitor.current().slots[1].drive(), 2);
}

}  // namespace
}  // namespace ririzuv
