// Setting the backup period against the virtual enclosure on the manual clock. The set's waits
// let pending events run; here the pump plays the status worker, so each test decides whether
// the worker and the poll come in time.
#include "maintenance/backup_schedule.h"

#include <gtest/gtest.h>

#include <functional>

#include "monitor/monitor_rig.h"
#include "monitor/schedule_hookup.h"

namespace ririzuv {
namespace {

namespace ve = virtual_enclosure;
using testing::MonitorRig;
using testing::RecordingUi;

constexpr unsigned kDrive = 1;

// The UI the set talks to: records like the window's fake and runs `on_pump` for each
// chance to handle events.
class PumpUi final : public UiPort {
 public:
  explicit PumpUi(RecordingUi& inner) : inner_(inner) {}
  void ShowMessage(std::string_view t, std::string_view c, MessageIcon i) override {
    inner_.ShowMessage(t, c, i);
  }
  void SetStatusPanel(int p, std::string_view t) override { inner_.SetStatusPanel(p, t); }
  void ProcessPendingEvents() override {
    ++pumps;
    if (on_pump) on_pump();
  }
  std::function<void()> on_pump;
  int pumps = 0;

 private:
  RecordingUi& inner_;
};

ve::Scenario HybridScenario(uint8_t period, bool ignores = false) {
  ve::Scenario s = ve::DefaultScenario();
  s.drives[2] = ve::DriveSetup{};
  ve::HybridState& h = s.drives[kDrive].enclosure.state.hybrid;
  h.hybrid = true;
  h.period = period;
  h.backup_due = std::chrono::seconds(1000);
  h.ignores_schedule = ignores;
  return s;
}

struct ScheduleRig {
  explicit ScheduleRig(const ve::Scenario& scenario)
      : rig(scenario),
        ui(rig.ui),
        schedule(ScheduleLinksOf(rig.monitor, rig.channel), rig.channel, rig.view, ui, rig.clock) {
    HookUpBackupSchedule(rig.monitor, schedule);
    rig.StartAndAdopt();
    ServeAll();  // the first poll draws the Status page and ends the first pass
    ScheduleCommandsSent();
  }

  // The worker's hand-overs until nothing is requested.
  void ServeAll() {
    while (rig.monitor.flags.WorkRequest.load() & 0x2F) rig.monitor.HandOver();
  }
  // A worker that serves only the requests in `bits`.
  void WorkerServes(uint8_t bits) {
    ui.on_pump = [this, bits] {
      if (rig.monitor.flags.WorkRequest.load() & bits) rig.monitor.HandOver();
    };
  }
  ScheduleSetResult Set(size_t choice) {
    schedule.CheckChoice(choice);
    return schedule.ApplyBackupSchedule();
  }
  // The message panel's texts since the rig was set up.
  std::vector<std::string> MessagePanel() const {
    std::vector<std::string> texts;
    for (const auto& [panel, text] : rig.ui.panel_history) {
      if (panel == kScheduleMessagePanel) texts.push_back(text);
    }
    return texts;
  }
  std::vector<uint8_t> ScheduleCommandsSent() {
    std::vector<uint8_t> sent;
    if (!rig.io.Log(kDrive)) return sent;
    for (uint8_t op : rig.NewOpcodes(kDrive)) {
      if (op >= 0x72 && op <= 0x75) sent.push_back(op);
    }
    return sent;
  }

  MonitorRig rig;
  PumpUi ui;
  BackupSchedule schedule;
};

TEST(BackupScheduleSetTest, WorkerAndPollInTimeSendOnceAndReportOk) {
  ScheduleRig s(HybridScenario(0));
  s.WorkerServes(0x03);
  s.rig.view.page = 1;
  const auto slept_before = s.rig.clock.Slept();

  EXPECT_EQ(s.Set(3), ScheduleSetResult::kDone);

  EXPECT_EQ(s.ScheduleCommandsSent(), std::vector<uint8_t>{0x75});
  ASSERT_EQ(s.rig.ui.messages.size(), 1u);
  EXPECT_EQ(s.rig.ui.messages[0].text, "Schedule Backup Setting OK!");
  EXPECT_EQ(s.rig.ui.messages[0].caption, "Setting");
  EXPECT_EQ(s.rig.ui.messages[0].icon, MessageIcon::kNone);
  EXPECT_EQ(s.rig.ui.panels.count(4), 0u);
  // The fresh status is on the page: 30 days, counting down from a whole period.
  EXPECT_EQ(s.rig.view.Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 30 days");
  EXPECT_EQ(s.rig.view.Text("Label_Backup_mess").rfind(" Wait to Backup in minutes : 43", 0), 0u);
  EXPECT_EQ(s.schedule.pending_sub_code(), 0);
  EXPECT_FALSE(s.schedule.setting());
  // The set adds no time of its own: a 200 ms pause before each of 0x75, 0x11 and 0x17, each
  // answered at its first 10 ms reply poll.
  EXPECT_EQ(s.rig.clock.Slept() - slept_before, std::chrono::milliseconds(3 * (200 + 10)));
}

TEST(BackupScheduleSetTest, SamePeriodSendsNothingAndSaysNothing) {
  ScheduleRig s(HybridScenario(7));
  s.WorkerServes(0x03);
  EXPECT_EQ(s.Set(2), ScheduleSetResult::kSamePeriod);
  EXPECT_EQ(s.rig.monitor.flags.WorkRequest.load() & 0x03, 0);
  EXPECT_EQ(s.ui.pumps, 0);
  EXPECT_TRUE(s.ScheduleCommandsSent().empty());
  EXPECT_TRUE(s.rig.ui.messages.empty());
  EXPECT_FALSE(s.schedule.setting());
}

TEST(BackupScheduleSetTest, LateWorkerIsCodeOneAndSendsNothingLater) {
  ScheduleRig s(HybridScenario(7));
  const auto slept_before = s.rig.clock.Slept();
  EXPECT_EQ(s.Set(1), ScheduleSetResult::kWorkerLate);

  EXPECT_EQ(s.rig.clock.Slept() - slept_before, std::chrono::milliseconds(51 * 30));
  EXPECT_EQ(s.MessagePanel(), (std::vector<std::string>{"Backup Setting error code :01", ""}));
  ASSERT_EQ(s.rig.ui.messages.size(), 1u);
  EXPECT_EQ(s.rig.ui.messages[0].text, "Schedule Backup Setting fail!\n Please try again!");
  EXPECT_EQ(s.rig.ui.messages[0].caption, "Setting");
  EXPECT_EQ(s.rig.ui.messages[0].icon, MessageIcon::kExclamation);

  // The worker comes round after all: the choice was withdrawn, so nothing goes out.
  s.ServeAll();
  EXPECT_TRUE(s.ScheduleCommandsSent().empty());
}

TEST(BackupScheduleSetTest, LatePollIsCodeTwoAfterTheQueryWent) {
  ScheduleRig s(HybridScenario(7));
  s.WorkerServes(0x02);
  EXPECT_EQ(s.Set(0), ScheduleSetResult::kPollLate);
  EXPECT_EQ(s.ScheduleCommandsSent(), std::vector<uint8_t>{0x72});
  EXPECT_EQ(s.MessagePanel().front(), "Backup Setting error code :02");
  ASSERT_EQ(s.rig.ui.messages.size(), 1u);
  EXPECT_EQ(s.rig.ui.messages[0].icon, MessageIcon::kExclamation);
}

TEST(BackupScheduleSetTest, ControllerThatKeepsItsPeriodIsNotReportedAsDone) {
  ScheduleRig s(HybridScenario(7, /*ignores=*/true));
  s.WorkerServes(0x03);
  EXPECT_EQ(s.Set(3), ScheduleSetResult::kIgnored);
  EXPECT_EQ(s.ScheduleCommandsSent(), std::vector<uint8_t>{0x75});
  EXPECT_EQ(s.MessagePanel().front(), "Backup Setting error code :05");
  EXPECT_EQ(s.rig.view.Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 7 days");
}

TEST(BackupScheduleSetTest, NoEnclosureIsReportedByTheWorkerAndTheSetFails) {
  ve::Scenario none = ve::DefaultScenario();
  none.drives[1] = ve::DriveSetup{};
  none.drives[2] = ve::DriveSetup{};
  ScheduleRig s(none);
  s.WorkerServes(0x03);
  EXPECT_EQ(s.Set(1), ScheduleSetResult::kNotSent);
  ASSERT_EQ(s.rig.ui.messages.size(), 2u);
  EXPECT_EQ(s.rig.ui.messages[0].text, "No Device found !");
  EXPECT_EQ(s.rig.ui.messages[0].caption, "Message");
  EXPECT_EQ(s.rig.ui.messages[1].text, "Schedule Backup Setting fail!\n Please try again!");
  EXPECT_EQ(s.MessagePanel().front(), "Device not found!!!");
}

TEST(BackupScheduleSetTest, ClosingEndsEitherWaitWithoutAMessage) {
  for (const uint8_t close_on : {uint8_t{0x02}, uint8_t{0x01}}) {
    ScheduleRig s(HybridScenario(7));
    s.ui.on_pump = [&s, close_on] {
      Monitor& m = s.rig.monitor;
      if (m.flags.WorkRequest.load() & close_on) {
        m.flags.ShuttingDown = 1;
      } else if (m.flags.WorkRequest.load() & 0x03) {
        m.HandOver();
      }
    };
    const auto slept_before = s.rig.clock.Slept();
    EXPECT_EQ(s.Set(3), ScheduleSetResult::kAborted) << int{close_on};
    EXPECT_TRUE(s.rig.ui.messages.empty()) << int{close_on};
    EXPECT_TRUE(s.MessagePanel().empty()) << int{close_on};
    EXPECT_EQ(s.schedule.pending_sub_code(), 0);
    EXPECT_FALSE(s.schedule.setting());
    // Closing during the first wait leaves no time for anything; during the second the
    // worker's query pause has passed.
    EXPECT_LT(s.rig.clock.Slept() - slept_before, std::chrono::milliseconds(250));
  }
}

TEST(BackupScheduleSetTest, SecondSetWhileOneRunsDoesNothing) {
  ScheduleRig s(HybridScenario(7));
  ScheduleSetResult inner = ScheduleSetResult::kDone;
  s.ui.on_pump = [&] {
    if (s.ui.pumps == 1) inner = s.schedule.ApplyBackupSchedule();
    if (s.rig.monitor.flags.WorkRequest.load() & 0x03) s.rig.monitor.HandOver();
  };
  EXPECT_EQ(s.Set(3), ScheduleSetResult::kDone);
  EXPECT_EQ(inner, ScheduleSetResult::kAborted);
  EXPECT_EQ(s.ScheduleCommandsSent(), std::vector<uint8_t>{0x75});
}

TEST(BackupSchedulePageTest, OpeningChecksTheStoredPeriodAndAsksTheWorkerOnce) {
  const std::array<std::pair<uint8_t, const char*>, 4> cases = {{{30, "RadioButton_3Hour"},
                                                                 {7, "RadioButton_1Hour"},
                                                                 {1, "RadioButton_30min"},
                                                                 {0, "RadioButton_10min"}}};
  for (const auto& [period, expected] : cases) {
    ScheduleRig s(HybridScenario(period));
    s.schedule.OpenPage();
    for (const char* radio :
         {"RadioButton_10min", "RadioButton_30min", "RadioButton_1Hour", "RadioButton_3Hour"}) {
      EXPECT_EQ(s.rig.view.IsChecked(radio), std::string(radio) == expected) << int{period};
    }
    EXPECT_FALSE(s.rig.view.IsChecked("CheckBox_Backup"));
    EXPECT_TRUE(s.rig.view.Get("CheckBox_Backup").enabled);
    // Unchecking the hidden box hands the worker a schedule request, which sends nothing.
    EXPECT_EQ(s.rig.monitor.flags.WorkRequest.load() & 0x02, 0x02);
    s.ServeAll();
    EXPECT_TRUE(s.ScheduleCommandsSent().empty());
    EXPECT_TRUE(s.rig.ui.messages.empty());
  }
}

TEST(BackupSchedulePageTest, PollsRefreshTheLinesOnlyWhileThePageShows) {
  ScheduleRig s(HybridScenario(7));
  s.rig.view.page = 0;
  s.rig.monitor.PollEnclosures();
  EXPECT_EQ(s.rig.view.Get("Label_Backup_mess").text_writes, 0);

  s.rig.view.page = 1;
  s.rig.clock.Advance(std::chrono::seconds(1000 - 130));  // two minutes left, give or take
  s.rig.monitor.PollEnclosures();
  EXPECT_EQ(s.rig.view.Text("Label_Backup_mess"), " Wait to Backup in minutes : 2 (0d:0h:2m)");

  // The countdown runs out: the enclosure copies HDD1 to HDD2 and the page says so.
  s.rig.clock.Advance(std::chrono::seconds(130));
  s.rig.monitor.PollEnclosures();
  EXPECT_EQ(s.rig.view.Text("Label_Backup_mess"), " Wait to Backup in minutes :  (Backing up...)");
  EXPECT_EQ(s.rig.view.Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 7 days");
}

}  // namespace
}  // namespace ririzuv
