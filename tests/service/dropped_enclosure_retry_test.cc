// A headless monitor ticks a dropped enclosure again after its wait, once per drop, and forgets
// the drops a new detection makes meaningless.
#include "service/dropped_enclosure_retry.h"

#include <gtest/gtest.h>

#include "../monitor/monitor_rig.h"

namespace ririzuv {
namespace {

using std::chrono::seconds;
using Slots = std::vector<int>;

TEST(DroppedEnclosureRetry, TicksADroppedEnclosureAgainOnceItsWaitIsOver) {
  testing::MonitorRig rig;
  rig.StartAndAdopt();
  ASSERT_EQ(rig.monitor.current().count, 2);
  DroppedEnclosureRetry retry(rig.monitor, rig.view, rig.clock);
  EXPECT_EQ(retry.NoteDropped(), Slots{});

  rig.view.SetChecked(Monitor::DeviceCheckBox(1), false);  // as the monitor drops it
  EXPECT_EQ(retry.NoteDropped(), Slots{1});
  EXPECT_EQ(retry.NoteDropped(), Slots{}) << "a drop is reported once";
  rig.clock.Advance(DroppedEnclosureRetry::kRetryAfter - seconds(1));
  rig.view.SetChecked(Monitor::DeviceCheckBox(0), false);
  EXPECT_EQ(retry.NoteDropped(), Slots{0});
  EXPECT_EQ(retry.RetryDue(), Slots{});
  EXPECT_FALSE(rig.view.IsChecked(Monitor::DeviceCheckBox(1)));

  rig.clock.Advance(seconds(1));
  EXPECT_EQ(retry.RetryDue(), Slots{1});
  EXPECT_TRUE(rig.view.IsChecked(Monitor::DeviceCheckBox(1)));
  EXPECT_FALSE(rig.view.IsChecked(Monitor::DeviceCheckBox(0))) << "its own wait is not over";
  EXPECT_EQ(retry.RetryDue(), Slots{});

  // Dropped again after the retry: a new wait.
  rig.view.SetChecked(Monitor::DeviceCheckBox(1), false);
  EXPECT_EQ(retry.NoteDropped(), Slots{1});
  rig.clock.Advance(DroppedEnclosureRetry::kRetryAfter);
  EXPECT_EQ(retry.RetryDue(), (Slots{0, 1}));
}

TEST(DroppedEnclosureRetry, ANewDetectionForgetsTheDrops) {
  testing::MonitorRig rig;
  rig.StartAndAdopt();
  DroppedEnclosureRetry retry(rig.monitor, rig.view, rig.clock);
  rig.view.SetChecked(Monitor::DeviceCheckBox(0), false);
  ASSERT_EQ(retry.NoteDropped(), Slots{0});
  retry.Forget();
  rig.clock.Advance(DroppedEnclosureRetry::kRetryAfter);
  EXPECT_EQ(retry.RetryDue(), Slots{});
  EXPECT_FALSE(rig.view.IsChecked(Monitor::DeviceCheckBox(0)));
}

}  // namespace
}  // namespace ririzuv
