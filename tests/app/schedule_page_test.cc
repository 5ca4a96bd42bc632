// The Schedule page in the window, offscreen, on a hybrid virtual enclosure: opening it picks
// the stored period's choice and shows both lines; the set button sends the choice and the page
// shows what the enclosure reports afterwards. A zero-interval timer plays the status worker so
// the set's waits meet it deterministically.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/qt_pump.h"
#include "app/desktop_program.h"
#include "app/qt_ui_port.h"

namespace ririzuv {
namespace {

using testing::PumpUntil;

// The minutes of " Wait to Backup in minutes : N (...)"; -1 when the line holds no count.
int MinutesShown(const std::string& line) {
  const std::string prefix = " Wait to Backup in minutes : ";
  if (line.rfind(prefix, 0) != 0) return -1;
  const std::string rest = line.substr(prefix.size());
  if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) return -1;
  return std::stoi(rest);
}

struct Box {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon;
};

class SchedulePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case has its own settings folder: ctest runs the cases side by side.
    config_ = std::filesystem::temp_directory_path() /
              ("ririzuv-schedule-page-test-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    AppOptions options;
    options.use_virtual = true;
    options.virtual_scenario = RIRIZUV_SCENARIO_DIR "/hybrid-schedule.json";
    shell_ = std::make_unique<Shell>(options);
    std::string error;
    program_ = DesktopProgram::Create(*shell_, error, &clock_);
    ASSERT_TRUE(program_) << error;
    shell_->window().ui_port().SetPresenter([this](QMessageBox& box) {
      boxes_.push_back({box.text().toStdString(), box.windowTitle().toStdString(), box.icon()});
    });

    program_->FormCreate();
    Monitor& m = program_->monitor();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.DetectDone.load() == 1; }));
    m.Timer4Timer();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.FirstPass.load() == 0; }));
  }
  void TearDown() override {
    if (program_) program_->Shutdown();
    std::filesystem::remove_all(config_);
  }

  FormView& view() { return shell_->form_view(); }
  QAbstractButton* Button(const char* name) {
    return shell_->window().findChild<QAbstractButton*>(name);
  }

  ManualClock clock_;
  std::filesystem::path config_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<DesktopProgram> program_;
  std::vector<Box> boxes_;
};

TEST_F(SchedulePageTest, OpensOnTheStoredPeriodAndSetsANewOne) {
  MainWindow& w = shell_->window();
  ASSERT_TRUE(w.ClickPageButton(kButtonSchedule));
  EXPECT_EQ(view().CurrentPage(), kPageSchedule);
  EXPECT_TRUE(view().IsChecked("RadioButton_1Hour"));
  for (const char* other : {"RadioButton_10min", "RadioButton_30min", "RadioButton_3Hour"}) {
    EXPECT_FALSE(view().IsChecked(other)) << other;
  }
  EXPECT_EQ(view().Text("RadioButton_3Hour"), "30 days");
  EXPECT_EQ(view().Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 7 days");
  // The worker threads sleep on the manual clock too, so time runs on by an amount the test
  // does not control: the countdown is checked within bounds.
  const int before = MinutesShown(view().Text("Label_Backup_mess"));
  EXPECT_GT(before, 0);
  EXPECT_LE(before, 3334);
  EXPECT_FALSE(view().IsVisible("CheckBox_Backup"));
  EXPECT_FALSE(view().IsChecked("CheckBox_Backup"));

  Monitor& m = program_->monitor();
  QTimer worker;
  QObject::connect(&worker, &QTimer::timeout, [&m] {
    if (m.flags.WorkRequest.load() & 0x03) m.HandOver();
  });
  worker.start(0);
  Button("RadioButton_3Hour")->click();
  Button("Image1_Set")->click();
  worker.stop();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Schedule Backup Setting OK!");
  EXPECT_EQ(boxes_[0].caption, "Setting");
  EXPECT_EQ(boxes_[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(view().Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 30 days");
  const int after = MinutesShown(view().Text("Label_Backup_mess"));
  EXPECT_GT(after, 4 * 7 * 24 * 60);  // the whole new period, less what ran by since
  EXPECT_LE(after, 30 * 24 * 60);

  ASSERT_TRUE(QDir().mkpath(RIRIZUV_ARTIFACT_DIR));
  EXPECT_TRUE(w.grab().save(RIRIZUV_ARTIFACT_DIR "/schedule_page.png"));
}

TEST_F(SchedulePageTest, SetThatTheEnclosureDoesNotTakeShowsTheFailBox) {
  MainWindow& w = shell_->window();
  ASSERT_TRUE(w.ClickPageButton(kButtonSchedule));
  // Nobody serves the request: the set gives up after its wait with code 01.
  Button("RadioButton_10min")->click();
  program_->Shutdown();  // no worker thread either
  program_->monitor().flags.ShuttingDown = 0;
  Button("Image1_Set")->click();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Schedule Backup Setting fail!\n Please try again!");
  EXPECT_EQ(boxes_[0].caption, "Setting");
  EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
  EXPECT_EQ(view().Text("Label_Backep_Period"), "Schedule Backup Period(Setted): 7 days");
}

}  // namespace
}  // namespace ririzuv
