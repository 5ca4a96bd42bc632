// The monitor's SMART requests through the hook: what a detection asks for is fetched in the
// hand-over's order, thresholds are asked for until a pass brings them in, and the SMART page
// hears of fresh data only while it shows.
#include "session/smart_hook.h"

#include <gtest/gtest.h>

#include "monitor/monitor_rig.h"
#include "smart/smart_rating.h"

namespace ririzuv {
namespace {

using testing::MonitorRig;
using virtual_enclosure::DefaultScenario;
using virtual_enclosure::Fault;
using virtual_enclosure::FaultKind;
using virtual_enclosure::Scenario;

struct HookRig {
  explicit HookRig(const Scenario& s = DefaultScenario()) : rig(s), fetcher(rig.channel, store) {
    ConnectSmartFetch(rig.monitor, rig.view, fetcher,
                      {.refresh_page = [this] { ++refreshes; }, .pass_done = [this] { ++passes; }});
  }
  // Serves every pending request, one hand-over each, as the worker would.
  void ServeAll() {
    while (rig.monitor.flags.WorkRequest.load() & work::kRequestMask) rig.monitor.HandOver();
  }
  MonitorRig rig;
  SmartStore store;
  SmartFetcher fetcher;
  int refreshes = 0;
  int passes = 0;
};

TEST(SmartHook, ADetectionBringsThresholdsThenData) {
  HookRig h;
  h.rig.StartAndAdopt();
  h.rig.NewOpcodes(1);
  h.ServeAll();
  EXPECT_EQ(h.rig.monitor.flags.SmartThresholdsRead.load(), 1);
  // After the poll's queries: five thresholds commands per disk, then ten data commands.
  std::vector<uint8_t> ops = h.rig.NewOpcodes(1);
  const auto first_relay = std::find(ops.begin(), ops.end(), 0xB1);
  ASSERT_NE(first_relay, ops.end());
  EXPECT_EQ(ops.end() - first_relay, 2 * 5 + 2 * 10);
  const SmartReport hdd1 =
      RateSmart(h.store.Data(0, 0), h.store.Thresholds(0, 0), h.store.word106[0][0]);
  EXPECT_EQ(hdd1.verdict_text, " Good ");
  EXPECT_EQ(hdd1.sector_4k_text, " 4K Sector supported : Yes ");
  EXPECT_EQ(h.store.word106[1][1], word106_code::kDiskAbsent) << "drive 2 has no HDD2";
  EXPECT_EQ(h.refreshes, 0) << "the SMART page is not showing";
  EXPECT_EQ(h.passes, 1) << "one data pass; the threshold pass is not news";

  h.rig.view.page = kPageSmart;
  h.rig.monitor.flags.WorkRequest |= work::kSmartData;
  h.ServeAll();
  EXPECT_EQ(h.refreshes, 1);
}

TEST(SmartHook, ThresholdsAreAskedForUntilAPassBringsThemIn) {
  Scenario s = DefaultScenario();
  Fault f;
  f.kind = FaultKind::kAtaError;
  f.drive = 2;
  f.ata = 0xD1;
  f.chunk = 4;
  f.times = 4;  // the first threshold pass loses one chunk for good
  s.faults.push_back(f);
  HookRig h(s);
  h.rig.StartAndAdopt();
  h.ServeAll();
  EXPECT_EQ(h.rig.monitor.flags.SmartThresholdsRead.load(), 0);
  h.rig.monitor.flags.SmartCountdown = 0;
  h.rig.monitor.Timer3Timer();
  EXPECT_EQ(h.rig.monitor.flags.WorkRequest.load() & work::kRequestMask,
            work::kSmartThresholds | work::kSmartData);
  h.ServeAll();
  EXPECT_EQ(h.rig.monitor.flags.SmartThresholdsRead.load(), 1);
  h.rig.monitor.flags.SmartCountdown = 0;
  h.rig.monitor.Timer3Timer();
  EXPECT_EQ(h.rig.monitor.flags.WorkRequest.load() & work::kRequestMask, work::kSmartData);
}

TEST(SmartHook, NoPassWhileBothDeviceBoxesAreCleared) {
  HookRig h;
  h.rig.StartAndAdopt();
  h.rig.view.SetChecked(control::DeviceCheck(0), false);
  h.rig.view.SetChecked(control::DeviceCheck(1), false);
  h.ServeAll();
  EXPECT_EQ(h.rig.monitor.flags.SmartThresholdsRead.load(), 0);
  EXPECT_EQ(h.store.data, SmartStore{}.data);
  EXPECT_EQ(h.store.word106[0][0], 0u);
}

}  // namespace
}  // namespace ririzuv
