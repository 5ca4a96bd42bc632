// The monitoring loop on the test thread: detections run synchronously through DetectThreadStep,
// timers and hand-overs are called directly, the virtual enclosure answers on a manual clock.
#include "monitor/monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor_rig.h"

namespace ririzuv {
namespace {

namespace ve = virtual_enclosure;
using testing::MonitorRig;

constexpr std::array<const char*, 8> kMenuImages = {"Image2_Load", "Image2_Upgrade", "Image_Sts",
                                                    "Image_About", "Image_SMART",    "Image_Setup",
                                                    "Image_Email", "Image_FWUpg"};

ve::Scenario WithoutDrive(unsigned drive) {
  ve::Scenario s = ve::DefaultScenario();
  s.drives[drive] = ve::DriveSetup{};
  return s;
}

TEST(MonitorStartTest, StartUpRequestsTheFirstDetection) {
  MonitorRig rig;
  Monitor& m = rig.monitor;
  rig.view.SetTimerEnabled(1, true);
  rig.view.SetTimerEnabled(2, true);
  rig.view.SetTimerEnabled(3, true);
  m.Start();

  EXPECT_EQ(m.flags.DetectInProgress, 1);
  EXPECT_EQ(m.flags.DetectRequest, 1);
  EXPECT_EQ(m.flags.DetectBusy, 1);
  EXPECT_EQ(m.flags.FirstPass, 1);
  EXPECT_EQ(m.flags.DetectDone, 0);
  EXPECT_EQ(m.flags.WorkRequest, 0);
  EXPECT_EQ(m.flags.SmartCountdown, 60);
  EXPECT_EQ(m.flags.UpgradeLock, 256);
  EXPECT_EQ(rig.view.timers, (std::set<int>{4, 5}));
  EXPECT_EQ(rig.view.Text("StaticText1"), "Drive detecting");
  EXPECT_TRUE(rig.view.IsVisible("StaticText1"));
  EXPECT_EQ(m.detections_run(), 0);

  // While the detection is pending the text blinks with Timer4.
  m.Timer4Timer();
  EXPECT_FALSE(rig.view.IsVisible("StaticText1"));
  m.Timer4Timer();
  EXPECT_TRUE(rig.view.IsVisible("StaticText1"));
  EXPECT_EQ(m.flags.DetectDone, 0);
}

class MonitorAdoptTest : public ::testing::TestWithParam<int> {};

TEST_P(MonitorAdoptTest, FirstDetectionIsAdoptedOnTheNextTimer4) {
  const int count = GetParam();
  MonitorRig rig(count == 2 ? ve::DefaultScenario() : WithoutDrive(2));
  Monitor& m = rig.monitor;
  for (const char* image : kMenuImages) rig.view.SetEnabled(image, false);
  for (const char* control : {"CheckBox1", "CheckBox3", "Image0_D1", "Image0_D2", "Image2_D1",
                              "Image2_D2", "Image0_Log"}) {
    rig.view.SetVisible(control, false);
  }
  int adopted = 0;
  int changes_worded = 0;
  m.hooks.detection_adopted = [&](const DetectionTables&) { ++adopted; };
  m.hooks.detect_device_changes = [&](const DetectionTables&, const DetectionTables&) {
    ++changes_worded;
  };

  m.Start();
  ASSERT_TRUE(m.DetectThreadStep());
  EXPECT_EQ(m.flags.DetectDone, 1);
  EXPECT_EQ(m.flags.DetectInProgress, 0);
  EXPECT_EQ(m.current().count, 0);  // nothing adopted before Timer4
  m.Timer4Timer();

  EXPECT_EQ(m.flags.DetectDone, 0);
  EXPECT_EQ(m.current().count, count);
  EXPECT_EQ(rig.ui.panels[1], "Detected OK");
  EXPECT_EQ(rig.ui.panels[2], " ");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const bool listed = i < count;
    const std::string d = std::to_string(i + 1);
    EXPECT_EQ(rig.view.IsVisible(Monitor::DeviceCheckBox(i)), listed);
    EXPECT_EQ(rig.view.IsChecked(Monitor::DeviceCheckBox(i)), listed);
    EXPECT_EQ(rig.view.IsVisible("Image0_D" + d), listed);
    EXPECT_EQ(rig.view.IsVisible("Image2_D" + d), listed);
  }
  EXPECT_EQ(m.flags.WorkRequest, 0x29);
  EXPECT_EQ(m.flags.DetectBusy, 0);
  EXPECT_EQ(rig.view.timers, (std::set<int>{2, 3, 4, 5}));
  EXPECT_FALSE(rig.view.IsVisible("StaticText1"));
  EXPECT_EQ(rig.view.Text("StaticText1"), " ");
  for (const char* image : kMenuImages) EXPECT_TRUE(rig.view.Get(image).enabled) << image;
  EXPECT_TRUE(rig.view.IsVisible("Image0_Log"));

  const std::string caption = "Virtual Dual Bay RAID [sdb1 sdb2]";
  EXPECT_EQ(rig.view.title, std::string(testing::kProductTitle) + " - " + caption);
  EXPECT_EQ(rig.view.Get("CheckBox1").hint, caption);
  EXPECT_EQ(rig.view.Get("Image0_D1").hint, caption);
  EXPECT_EQ(rig.view.Get("Image2_D1").hint, caption);
  EXPECT_FALSE(m.firmware_text().empty());
  EXPECT_EQ(rig.view.Text("RadioButton_30min"), "1 day");
  EXPECT_EQ(rig.view.Text("RadioButton_1Hour"), "7 days");
  EXPECT_EQ(rig.view.Text("RadioButton_3Hour"), "30 days");
  EXPECT_TRUE(m.records()[1].IsValidFor(1));
  EXPECT_EQ(adopted, 1);
  EXPECT_EQ(changes_worded, 0);  // the first pass words no events
}

INSTANTIATE_TEST_SUITE_P(Counts, MonitorAdoptTest, ::testing::Values(1, 2));

TEST(MonitorDetectTest, NoEnclosureShowsNoDriveFound) {
  ve::Scenario s;
  s.drives[0] = ve::PlainDiskSetup();
  MonitorRig rig(s);
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  EXPECT_EQ(m.current().count, 0);
  EXPECT_EQ(rig.view.Text("StaticText1"), "No Drive found! ");
  EXPECT_TRUE(rig.view.IsVisible("StaticText1"));
  for (const char* image : kMenuImages) EXPECT_FALSE(rig.view.Get(image).enabled) << image;
  EXPECT_FALSE(rig.view.IsTimerEnabled(3));
  EXPECT_FALSE(rig.view.IsChecked("CheckBox1"));
  EXPECT_FALSE(rig.view.IsVisible("CheckBox1"));
  EXPECT_EQ(m.flags.DetectBusy, 0);
  EXPECT_EQ(m.flags.WorkRequest, 0);
  // Nothing is pending any more: the text stays put.
  rig.Timer4(3);
  EXPECT_TRUE(rig.view.IsVisible("StaticText1"));
}

TEST(MonitorDetectTest, DeviceChangeBurstDelaysDetectionUntilTenQuietTicks) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  m.PollEnclosures();  // draws the page once: later detections word their changes
  ASSERT_EQ(m.flags.FirstPass, 0);
  std::vector<int> worded;  // new counts seen by the change detector
  m.hooks.detect_device_changes = [&](const DetectionTables& old_t, const DetectionTables& new_t) {
    EXPECT_EQ(old_t.count, 2);
    worded.push_back(new_t.count);
  };
  rig.io.SetAttached(2, false);

  // Three notifications one second apart, Timer4 ticking twice a second.
  for (int n = 0; n < 3; ++n) {
    m.OnDeviceChange();
    EXPECT_EQ(m.flags.DeviceChangeCounter, 16);
    rig.Timer4(2);
    EXPECT_EQ(m.flags.DetectRequest, 0);
  }
  // 16 + 2 already; eight more ticks reach 26 without acting.
  rig.Timer4(8);
  EXPECT_EQ(m.flags.DeviceChangeCounter, 26);
  EXPECT_EQ(m.flags.DetectRequest, 0);
  m.Timer4Timer();  // the eleventh tick after the last notification reads the drive set
  EXPECT_EQ(m.flags.DeviceChangeCounter, 0);
  EXPECT_EQ(m.flags.DetectRequest, 1);
  EXPECT_EQ(m.flags.DetectInProgress, 1);
  EXPECT_EQ(m.flags.DetectBusy, 1);
  // An enclosure is still listed, so "Drive detecting" is not shown.
  EXPECT_NE(rig.view.Text("StaticText1"), "Drive detecting");

  ASSERT_TRUE(m.DetectThreadStep());
  m.Timer4Timer();
  EXPECT_EQ(m.current().count, 1);
  EXPECT_EQ(worded, std::vector<int>{1});
  EXPECT_TRUE(rig.view.IsChecked("CheckBox1"));
  EXPECT_FALSE(rig.view.IsVisible("CheckBox3"));
  EXPECT_FALSE(rig.view.IsChecked("CheckBox3"));
  EXPECT_FALSE(rig.view.IsVisible("Image0_D2"));
}

TEST(MonitorDetectTest, UnchangedDriveSetRunsNoDetection) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  int worded = 0;
  m.hooks.detect_device_changes = [&](const DetectionTables&, const DetectionTables&) { ++worded; };
  m.OnDeviceChange();
  rig.Timer4(11);
  EXPECT_EQ(m.flags.DeviceChangeCounter, 0);
  EXPECT_EQ(m.flags.DetectRequest, 0);
  EXPECT_EQ(m.flags.DetectInProgress, 0);
  EXPECT_EQ(m.flags.DetectBusy, 0);
  EXPECT_TRUE(rig.view.Get("Image2_Upgrade").enabled);
  EXPECT_FALSE(m.DetectThreadStep());
  rig.Timer4(2);
  EXPECT_EQ(m.detections_run(), 1);
  EXPECT_EQ(worded, 0);
}

TEST(MonitorDetectTest, ArrivingEnclosureIsDetectedAndShown) {
  ve::Scenario s = ve::DefaultScenario();
  s.drives[2].attached = false;
  MonitorRig rig(s);
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  ASSERT_EQ(m.current().count, 1);
  EXPECT_FALSE(rig.view.IsVisible("CheckBox3"));
  m.PollEnclosures();
  int worded = 0;
  m.hooks.detect_device_changes = [&](const DetectionTables&, const DetectionTables&) { ++worded; };

  rig.io.SetAttached(2, true);
  m.OnDeviceChange();
  rig.Timer4(11);
  EXPECT_EQ(m.flags.DetectRequest, 1);
  ASSERT_TRUE(m.DetectThreadStep());
  m.Timer4Timer();
  EXPECT_EQ(m.current().count, 2);
  EXPECT_TRUE(rig.view.IsVisible("CheckBox3"));
  EXPECT_TRUE(rig.view.IsChecked("CheckBox3"));
  // This one names no product: its caption is its bridge's INQUIRY identity.
  EXPECT_EQ(rig.view.Get("CheckBox3").hint, "VIRTENCLDual Bay [sdc1]");
  EXPECT_EQ(worded, 1);
}

TEST(MonitorDetectTest, RemovingTheDisplayedEnclosureShowsTheRemainingOne) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  m.PollEnclosures();
  m.SelectDisplayedDevice(1);
  ASSERT_EQ(rig.view.Text("Label17"), "JBOD");

  rig.io.SetAttached(2, false);
  ASSERT_TRUE(rig.Redetect());
  ASSERT_EQ(m.current().count, 1);
  EXPECT_EQ(m.displayed_index(), 0);
  EXPECT_EQ(m.current_index(), 0);
  EXPECT_EQ(rig.view.title,
            std::string(testing::kProductTitle) + " - Virtual Dual Bay RAID [sdb1 sdb2]");
  EXPECT_EQ(rig.view.Get("Image0_D1").variant, ImageVariant::kYellow);
  m.PollEnclosures();
  EXPECT_EQ(rig.view.Text("Label17"), "Mirroring(RAID1)");
  EXPECT_EQ(rig.view.Text("Label51"), "VD-2000 Virtual Disk");
  EXPECT_EQ(rig.view.Text("Label52"), "VD-2000 Virtual Disk");
}

// A position's failed polls belong to the enclosure that failed them: another one detected at
// that position is polled at once and not shown as "not answering".
TEST(MonitorDetectTest, AnotherEnclosureAtAPositionStartsWithoutItsFailures) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  m.PollEnclosures();  // the first poll after the detection queries nothing
  rig.io.SetAnswering(1, false);
  m.PollEnclosures();
  ASSERT_EQ(m.failed_polls(0), 1u);
  ASSERT_EQ(m.failure_counter(0), 1);  // the next poll would skip position 0

  rig.io.SetAttached(1, false);
  ASSERT_TRUE(rig.Redetect());
  ASSERT_EQ(m.current().count, 1);
  ASSERT_EQ(m.current().slots[0].drive(), 2);
  EXPECT_EQ(m.failed_polls(0), 0u);
  EXPECT_EQ(m.failure_counter(0), 0);
  rig.NewOpcodes(2);
  m.PollEnclosures();
  EXPECT_FALSE(rig.NewOpcodes(2).empty()) << "the new occupant was skipped";
}

TEST(MonitorDetectTest, MaintenanceHoldsOffTheDetection) {
  MonitorRig rig;
  rig.StartAndAdopt();
  Monitor& m = rig.monitor;
  rig.io.SetAttached(2, false);
  m.flags.MaintenanceBusy = 1;
  m.OnDeviceChange();
  rig.Timer4(15);
  EXPECT_EQ(m.flags.DeviceChangeCounter, 26);  // waits at the end of the quiet period
  EXPECT_EQ(m.flags.DetectRequest, 0);
  EXPECT_TRUE(rig.view.Get("Image2_Upgrade").enabled);
  m.flags.MaintenanceBusy = 0;
  m.Timer4Timer();
  EXPECT_EQ(m.flags.DetectRequest, 1);
}

TEST(MonitorDetectTest, DeviceChangeDuringADetectionWaitsForItToEnd) {
  MonitorRig rig;
  Monitor& m = rig.monitor;
  m.Start();
  // While the first detection probes drive 1, enclosure 2 goes away and the quiet period ends.
  bool fired = false;
  rig.hooked.on_open = [&](unsigned drive) {
    if (drive != 1 || fired) return;
    fired = true;
    rig.io.SetAttached(2, false);
    m.OnDeviceChange();
    rig.Timer4(15);
  };
  ASSERT_TRUE(m.DetectThreadStep());
  rig.hooked.on_open = nullptr;
  ASSERT_TRUE(fired);
  // A detection asked for is never left looking finished: the worker would be writing the tables
  // the main thread adopts, and the hand-over would poll beside it.
  EXPECT_FALSE(m.flags.DetectRequest == 1 && m.flags.DetectInProgress == 0);

  for (int tick = 0; tick < 4 && m.detections_run() < 3; ++tick) {
    m.Timer4Timer();
    if (m.flags.DetectRequest) {
      EXPECT_EQ(m.flags.DetectInProgress, 1);
      ASSERT_TRUE(m.DetectThreadStep());
    }
  }
  rig.Timer4(2);
  EXPECT_EQ(m.detections_run(), 2);
  EXPECT_EQ(m.current().count, 1);
  EXPECT_EQ(m.flags.DetectDone, 0);
  EXPECT_EQ(m.flags.DeviceChangeCounter, 0);
  EXPECT_FALSE(rig.view.IsVisible("CheckBox3"));
}

TEST(MonitorDetectTest, ShuttingDownEndsADetectionBetweenDrives) {
  MonitorRig rig;
  Monitor& m = rig.monitor;
  m.Start();
  const uint32_t drive2_opens = rig.io.Stats(2).opens;
  rig.hooked.on_open = [&](unsigned drive) {
    if (drive == 1) m.flags.ShuttingDown = 1;
  };
  ASSERT_TRUE(m.DetectThreadStep());
  EXPECT_EQ(m.flags.DetectDone, 1);
  EXPECT_EQ(m.flags.DetectInProgress, 0);
  EXPECT_EQ(rig.io.Stats(2).opens, drive2_opens);
}

class MonitorPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.StartAndAdopt();
    ASSERT_EQ(m.current().count, 2);
    m.hooks.log_pass = [this](uint8_t mask) { masks.push_back(mask); };
    // The first poll after a detection only draws the page; no queries.
    m.PollEnclosures();
    EXPECT_EQ(m.flags.FirstPass, 0);
    rig.NewOpcodes(1);  // forget the detection's commands
    rig.NewOpcodes(2);
  }

  MonitorRig rig;
  Monitor& m = rig.monitor;
  std::vector<uint8_t> masks;
};

TEST_F(MonitorPollTest, FirstPollQueriesNothingButDrawsThePage) {
  EXPECT_EQ(masks, std::vector<uint8_t>{0x03});
  EXPECT_EQ(rig.view.Text("Label18"), "Normal");
  EXPECT_EQ(rig.ui.panels[0], "5x,01");
  m.PollEnclosures();
  EXPECT_EQ(rig.NewOpcodes(1), std::vector<uint8_t>{0x17});
  EXPECT_EQ(rig.NewOpcodes(2), std::vector<uint8_t>{0x17});
  EXPECT_EQ(masks.back(), 0x03);
  EXPECT_EQ(rig.ui.panels[3], "G = 2x, 02");
}

TEST_F(MonitorPollTest, SilentEnclosureIsQueriedOnOddPollsAndDroppedAfterTheEleventh) {
  rig.io.SetAnswering(1, false);
  std::vector<int> queried;
  for (int poll = 1; poll <= 12; ++poll) {
    const uint32_t before = rig.FramesIgnored(1);
    m.PollEnclosures();
    if (rig.FramesIgnored(1) != before) queried.push_back(poll);
    EXPECT_EQ(rig.FramesIgnored(1) - before, poll % 2 == 1 && poll <= 11 ? 1u : 0u) << poll;
    EXPECT_EQ(rig.view.IsChecked("CheckBox1"), poll < 11) << poll;
    EXPECT_EQ(masks.back(), 0x02) << poll;  // the other enclosure still answers
  }
  EXPECT_EQ(queried, (std::vector<int>{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(m.failure_counter(0), 0);
  EXPECT_EQ(m.failure_counter(1), 0);
}

TEST_F(MonitorPollTest, RebuildIsReadThroughMemberThenArrayQueries) {
  rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    s.rebuild = {.active = true, .port = 1, .progress = 40, .rate = 0};
    s.ports[1].state = ve::port_state::kRebuilding;
  });
  m.PollEnclosures();
  EXPECT_EQ(rig.NewOpcodes(1), (std::vector<uint8_t>{0x17, 0x15}));
  EXPECT_TRUE(m.rebuild_active(0));
  EXPECT_EQ(m.records()[1].progress(), 40);
  EXPECT_EQ(rig.view.Text("Label18"), "40%\n>>>>\nRebuilding");
  const int writes = rig.view.Get("Label18").text_writes;

  // The rebuild flag makes the next poll go straight to the array answer.
  m.PollEnclosures();
  EXPECT_EQ(rig.NewOpcodes(1), std::vector<uint8_t>{0x15});
  EXPECT_EQ(rig.view.Get("Label18").text_writes, writes);  // same progress, no rewrite

  rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    s.rebuild.active = false;
    s.ports[1].state = ve::port_state::kPresent;
  });
  const size_t traced = rig.ui.panel_history.size();
  m.PollEnclosures();
  EXPECT_EQ(rig.NewOpcodes(1), (std::vector<uint8_t>{0x15, 0x17}));
  // The member status follows in the same pass: one pass for each enclosure.
  std::vector<std::string> passes;
  for (size_t n = traced; n < rig.ui.panel_history.size(); ++n) {
    const auto& [panel, text] = rig.ui.panel_history[n];
    if (panel == 0 && text.find(",yy,") != std::string::npos) passes.push_back(text);
  }
  EXPECT_EQ(passes, (std::vector<std::string>{"01,yy,04", "01,yy,04"}));
  EXPECT_FALSE(m.rebuild_active(0));
  EXPECT_EQ(rig.view.Text("Label18"), "Normal");
}

TEST_F(MonitorPollTest, UncheckedDevicesAreNotQueried) {
  rig.view.SetChecked("CheckBox1", false);
  rig.view.SetChecked("CheckBox3", false);
  m.PollEnclosures();
  EXPECT_EQ(masks.back(), 0);
  EXPECT_TRUE(rig.NewOpcodes(1).empty());
  EXPECT_TRUE(rig.NewOpcodes(2).empty());
}

TEST_F(MonitorPollTest, BusyFlagsStopThePollBeforeAnyQuery) {
  for (auto* flag : {&m.flags.DetectBusy, &m.flags.MaintenanceBusy, &m.flags.ShuttingDown}) {
    const size_t passes = masks.size();
    *flag = 1;
    m.PollEnclosures();
    *flag = 0;
    EXPECT_EQ(masks.size(), passes);  // no log pass
    EXPECT_EQ(m.flags.PollBusy, 0);
    EXPECT_TRUE(rig.NewOpcodes(1).empty());
  }
}

TEST_F(MonitorPollTest, UncheckingTheShownDeviceShowsTheOther) {
  int pages_shown = 0;
  m.hooks.show_current_page = [&] { ++pages_shown; };
  rig.view.SetChecked("CheckBox1", false);
  m.CheckBox1Click();
  EXPECT_FALSE(rig.view.IsVisible("Image0_D1"));
  EXPECT_FALSE(rig.view.IsVisible("Image2_D1"));
  EXPECT_EQ(m.displayed_index(), 1);
  EXPECT_EQ(rig.view.title, std::string(testing::kProductTitle) + " - VIRTENCLDual Bay [sdc1]");
  EXPECT_GE(pages_shown, 1);

  rig.view.SetChecked("CheckBox1", true);
  m.CheckBox1Click();
  EXPECT_TRUE(rig.view.IsVisible("Image0_D1"));
  EXPECT_EQ(m.displayed_index(), 1);  // the other box is checked: the display stays
}

// Unchecking and re-checking Device1 while Device2 is shown leaves Device2's selector yellow.
TEST_F(MonitorPollTest, SelectorsFollowTheShownDeviceThroughCheckBoxClicks) {
  m.SelectDisplayedDevice(1);
  for (bool checked : {false, true}) {
    rig.view.SetChecked("CheckBox1", checked);
    m.CheckBox1Click();
    EXPECT_EQ(m.displayed_index(), 1);
    EXPECT_EQ(rig.view.Get("Image0_D1").variant, ImageVariant::kWhite) << checked;
    EXPECT_EQ(rig.view.Get("Image0_D2").variant, ImageVariant::kYellow) << checked;
  }
  // Unchecking the shown one moves display and highlight together.
  rig.view.SetChecked("CheckBox3", false);
  m.CheckBox3Click();
  EXPECT_EQ(m.displayed_index(), 0);
  EXPECT_EQ(rig.view.Get("Image0_D1").variant, ImageVariant::kYellow);
  EXPECT_EQ(rig.view.Get("Image0_D2").variant, ImageVariant::kWhite);
}

// While the shown enclosure's controller does not answer, the page stops claiming "Normal":
// its condition texts are greyed and the status bar counts the failed polls; an answer brings
// the page back.
TEST_F(MonitorPollTest, SilentControllerGreysThePageUntilItAnswersAgain) {
  ASSERT_EQ(rig.view.Text("Label18"), "Normal");
  ASSERT_TRUE(rig.view.Get("Label18").enabled);
  rig.io.SetAnswering(1, false);
  m.PollEnclosures();
  for (const char* label : {"Label17", "Label27", "Label48", "Label18", "Label25", "Label51"}) {
    EXPECT_FALSE(rig.view.Get(label).enabled) << label;
  }
  EXPECT_EQ(rig.ui.panels[4], "Device1 is not answering (1 failed poll)");
  m.PollEnclosures();  // skipped: every other poll after a failure
  m.PollEnclosures();
  EXPECT_EQ(rig.ui.panels[4], "Device1 is not answering (2 failed polls)");
  EXPECT_FALSE(rig.view.Get("Label18").enabled);

  rig.io.SetAnswering(1, true);
  m.PollEnclosures();  // skipped
  m.PollEnclosures();
  EXPECT_EQ(rig.ui.panels[4], "Device1 is answering again");
  EXPECT_EQ(m.failed_polls(0), 0u);
  for (const char* label : {"Label17", "Label27", "Label48", "Label18", "Label25", "Label51"}) {
    EXPECT_TRUE(rig.view.Get(label).enabled) << label;
  }
  EXPECT_EQ(rig.view.Text("Label18"), "Normal");
}

TEST_F(MonitorPollTest, Timer2ArmsThenRequestsPolls) {
  ASSERT_EQ(m.flags.WorkRequest, 0x29);
  m.Timer2Timer();
  EXPECT_EQ(m.flags.WorkRequest, 0x10);  // arming drops the pending requests
  m.Timer2Timer();
  EXPECT_EQ(m.flags.WorkRequest, 0x11);
  m.Timer2Timer();
  EXPECT_EQ(m.flags.WorkRequest, 0x11);

  struct Case {
    const char* name;
    std::atomic<uint8_t>* flag;
    uint8_t after;
  };
  const std::vector<Case> cases = {{"DetectBusy", &m.flags.DetectBusy, 0x10},
                                   {"PollBusy", &m.flags.PollBusy, 0x10},
                                   // The quiet period holds off the detection only.
                                   {"DeviceChangeCounter", &m.flags.DeviceChangeCounter, 0x11},
                                   {"ShuttingDown", &m.flags.ShuttingDown, 0x10},
                                   {"MaintenanceBusy", &m.flags.MaintenanceBusy, 0x00}};
  for (const Case& c : cases) {
    m.flags.WorkRequest = 0x10;
    *c.flag = 1;
    m.Timer2Timer();
    *c.flag = 0;
    EXPECT_EQ(m.flags.WorkRequest, c.after) << c.name;
  }
}

TEST_F(MonitorPollTest, SmartCountdownRequestsARefreshEverySixtyOneTicks) {
  rig.view.page = 5;
  m.flags.WorkRequest = 0;
  std::vector<std::string> labels;
  int ticks = 0;
  while (!(m.flags.WorkRequest & work::kSmartData) && ticks < 100) {
    m.Timer3Timer();
    labels.push_back(rig.view.Text("Label21"));
    ++ticks;
  }
  EXPECT_EQ(ticks, 61);
  EXPECT_EQ(m.flags.WorkRequest, work::kSmartData | work::kSmartThresholds);
  EXPECT_EQ(m.flags.SmartCountdown, 60);
  ASSERT_EQ(labels.size(), 61u);
  EXPECT_EQ(labels[0], "Updates after 60 seconds.");
  EXPECT_EQ(labels[58], "Updates after 2 seconds.");
  EXPECT_EQ(labels[59], "Updates after 1 second.");
  EXPECT_EQ(labels[60], "Updating...");

  // While the refresh is pending nothing counts.
  m.Timer3Timer();
  EXPECT_EQ(m.flags.SmartCountdown, 60);
  EXPECT_EQ(rig.view.Text("Label21"), "Updating...");

  // Once the thresholds are read only the data is asked for.
  m.flags.WorkRequest = 0;
  m.flags.SmartThresholdsRead = 1;
  for (int i = 0; i < 61; ++i) m.Timer3Timer();
  EXPECT_EQ(m.flags.WorkRequest, work::kSmartData);
}

TEST_F(MonitorPollTest, SmartCountdownPausesWhileBusy) {
  rig.view.page = 5;
  m.flags.WorkRequest = 0;
  m.Timer3Timer();
  const int writes = rig.view.Get("Label21").text_writes;
  m.flags.DetectBusy = 1;
  for (int i = 0; i < 100; ++i) m.Timer3Timer();
  m.flags.DetectBusy = 0;
  EXPECT_EQ(m.flags.SmartCountdown, 59);
  EXPECT_EQ(rig.view.Get("Label21").text_writes, writes);
  EXPECT_EQ(m.flags.WorkRequest, 0);
  // Away from the SMART page the label is left alone but the countdown runs.
  rig.view.page = 0;
  m.Timer3Timer();
  EXPECT_EQ(m.flags.SmartCountdown, 58);
  EXPECT_EQ(rig.view.Get("Label21").text_writes, writes);
}

TEST_F(MonitorPollTest, HandOverServesOneRequestPerCallInOrder) {
  std::vector<std::string> calls;
  int nested = 0;
  m.hooks.log_pass = [&](uint8_t) {
    calls.push_back("poll");
    // A second hand-over while the poll still runs must not start another poll.
    if (nested++ == 0) m.HandOver();
  };
  m.hooks.send_schedule_query = [&] { calls.push_back("schedule"); };
  m.hooks.smart_fetch = [&](uint8_t feature) {
    calls.push_back(feature == 0xD1 ? "thresholds" : feature == 0xD0 ? "data" : "?");
  };
  m.flags.WorkRequest = 0x3F;
  std::vector<uint8_t> left;
  for (int i = 0; i < 6; ++i) {
    m.HandOver();
    left.push_back(m.flags.WorkRequest);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"poll", "schedule", "thresholds", "data"}));
  EXPECT_EQ(left, (std::vector<uint8_t>{0x3E, 0x3C, 0x38, 0x30, 0x10, 0x10}));
}

TEST_F(MonitorPollTest, RaidThreadHandsOverOnlyRequestsAndNotDuringDetection) {
  InlineDispatcher inline_dispatcher;
  int polls = 0;
  m.hooks.log_pass = [&](uint8_t) { ++polls; };
  m.flags.WorkRequest = 0x10;
  EXPECT_FALSE(m.TRaidThreadStep(inline_dispatcher));
  m.flags.WorkRequest = 0x11;
  m.flags.DetectInProgress = 1;
  EXPECT_FALSE(m.TRaidThreadStep(inline_dispatcher));
  EXPECT_EQ(polls, 0);
  m.flags.DetectInProgress = 0;
  EXPECT_TRUE(m.TRaidThreadStep(inline_dispatcher));
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(m.flags.WorkRequest, 0x10);
}

}  // namespace
}  // namespace ririzuv

namespace ririzuv {
namespace {

// The upgrade's unit count shows on the Upgrade page's bar whichever page is shown (the Schedule
// page has no bar of its own to write to).
TEST(MonitorProgressTest, Timer1ShowsTheCountOnTheUpgradePagesBar) {
  testing::MonitorRig rig;
  for (int page : {kPageStatus, kPageSchedule, kPageUpgrade}) {
    rig.view.page = page;
    rig.progress = static_cast<uint32_t>(10 + page);
    rig.monitor.Timer1Timer();
    EXPECT_EQ(rig.view.Get(control::kUpgradeProgress).progress, 10 + page) << page;
  }
}

}  // namespace
}  // namespace ririzuv
