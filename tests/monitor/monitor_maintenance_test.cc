// The monitor and discovery while a firmware upgrade holds an enclosure: the loop's timers and
// hand-overs keep running from the upgrade's event pumps, and none of them may put a command of
// their own on the channel of the enclosure being programmed.
#include <gtest/gtest.h>

#include "firmware/firmware_upgrade.h"
#include "monitor/monitor_rig.h"
#include "support/firmware_test_image.h"
#include "support/recording_upgrade_view.h"

namespace ririzuv {
namespace {

using testing::MonitorRig;

// Forwards to the rig's recording UI; every pump runs `on_pump`, as the window's timers would.
class PumpingUi final : public UiPort {
 public:
  explicit PumpingUi(testing::RecordingUi& inner) : inner_(inner) {}
  void ShowMessage(std::string_view t, std::string_view c, MessageIcon i) override {
    inner_.ShowMessage(t, c, i);
  }
  void SetStatusPanel(int p, std::string_view t) override { inner_.SetStatusPanel(p, t); }
  void ProcessPendingEvents() override {
    if (on_pump && !inside_) {
      inside_ = true;
      on_pump();
      inside_ = false;
    }
  }
  std::string PanelText(int p) const override { return inner_.PanelText(p); }
  std::function<void()> on_pump;

 private:
  testing::RecordingUi& inner_;
  bool inside_ = false;
};

TEST(MonitorMaintenanceTest, NoPollNoDetectionAndNoQueryReachTheLockedEnclosure) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  m.flags.FirstPass = 0;
  ASSERT_EQ(m.current().count, 2);
  rig.NewOpcodes(1);
  rig.NewOpcodes(2);

  PumpingUi pumping(rig.ui);
  ControllerChannel channel(rig.hooked, rig.clock, pumping);
  FlashAccess flash(channel, rig.progress);
  testing::RecordingUpgradeView view;
  FirmwareUpgrade upgrade(channel, flash, view,
                          {m.flags.MaintenanceBusy, m.flags.UpgradeLock, rig.progress});

  int pumps = 0;
  bool handed_over = false;
  int smart_fetches = 0;
  m.hooks.smart_fetch = [&](uint8_t) { ++smart_fetches; };
  InlineDispatcher inline_dispatcher;
  bool detected_during_run = false;
  pumping.on_pump = [&] {
    ++pumps;
    m.Timer1Timer();
    m.Timer2Timer();
    m.Timer3Timer();
    m.Timer4Timer();
    if (pumps % 500 == 0) {
      // A poll and a SMART refresh asked for regardless, and handed over as the worker would.
      m.flags.WorkRequest |= work::kPoll | work::kSmartData;
      handed_over = handed_over || m.TRaidThreadStep(inline_dispatcher);
      m.HandOver();
      m.OnDeviceChange();
    }
    // A detection the worker would run now keeps the locked slot without probing it.
    if (pumps == 3000) {
      m.flags.DetectRequest = 1;
      detected_during_run = m.DetectThreadStep();
    }
  };
  UpgradeDevice device{
      .slot = 0, .enclosure_count = m.current().count, .enclosure = m.current().slots[0]};
  FirmwareImage image{
      testing::MakeTestImage({.size = 0x4000, .flash_type = device.enclosure.flash_type})};
  ASSERT_EQ(upgrade.UpgradeFirmware(image, device), UpgradeOutcome::kDone);
  EXPECT_GT(pumps, 3000);
  EXPECT_TRUE(detected_during_run);
  EXPECT_FALSE(handed_over);
  EXPECT_EQ(smart_fetches, 0);

  for (uint8_t op : rig.NewOpcodes(1)) {
    EXPECT_TRUE(op == 0x20 || op == 0x23 || op == 0x25) << "opcode " << +op;
  }
  // The other enclosure answered that detection's member query once; every poll asked for
  // meanwhile gave way to the upgrade.
  const auto other = rig.NewOpcodes(2);
  EXPECT_EQ(std::count(other.begin(), other.end(), 0x17), 1);
  // Once the upgrade has ended, what waited is served (polls go on through a quiet period).
  EXPECT_TRUE(m.TRaidThreadStep(inline_dispatcher));
  EXPECT_EQ(rig.NewOpcodes(1), std::vector<uint8_t>{0x17});
  EXPECT_EQ(m.flags.MaintenanceBusy, 0);
  EXPECT_EQ(m.flags.UpgradeLock, 256);
}

}  // namespace
}  // namespace ririzuv
