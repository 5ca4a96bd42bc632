// The desktop program on the virtual enclosure, offscreen: detection, the first poll and the
// Status page of both devices, with the worker threads running for real.
#include "support/qt_pump.h"
#include "app/desktop_program.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/event_log_dialog.h"
#include "app/qt_ui_port.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {
namespace {

// Pumps the GUI thread until `done` or a generous real-time limit.
using testing::PumpUntil;

class DesktopProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::filesystem::temp_directory_path() / "ririzuv-desktop-test";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("RIRIZUV_HOME", (config_ / "state").c_str(), 1);
    AppOptions options;
    options.use_virtual = true;
    shell_ = std::make_unique<Shell>(options);
    std::string error;
    program_ = DesktopProgram::Create(*shell_, error, &clock_);
    ASSERT_TRUE(program_) << error;
  }
  void TearDown() override {
    if (program_) program_->Shutdown();
    std::filesystem::remove_all(config_);
  }

  // Start-up, the detection on its worker, its adoption and the first poll's redraw.
  void StartAndShowFirstStatus() {
    program_->FormCreate();
    Monitor& m = program_->monitor();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.DetectDone.load() == 1; }));
    m.Timer4Timer();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.FirstPass.load() == 0; }));
  }

  FormView& view() { return shell_->form_view(); }

  ManualClock clock_;
  std::filesystem::path config_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<DesktopProgram> program_;
};

TEST_F(DesktopProgramTest, StatusPageOfBothDevices) {
  StartAndShowFirstStatus();
  EXPECT_EQ(view().Text("Label17"), "Mirroring(RAID1)");
  EXPECT_EQ(view().Text("Label27"), "931 GB");
  EXPECT_EQ(view().Text("Label25"), "931 GB\n");
  EXPECT_EQ(view().Text("Label26"), "931 GB\n");
  EXPECT_EQ(view().Text("Label51"), "VD-2000 Virtual Disk");
  EXPECT_EQ(view().Text("Label18"), "Normal");
  EXPECT_TRUE(view().IsChecked("CheckBox1"));
  EXPECT_TRUE(view().IsChecked("CheckBox3"));
  EXPECT_EQ(shell_->window().windowTitle().toStdString(),
            "RIRI ZUV v0.50.11-4c_Backup - " + program_->monitor().captions()[0]);
  EXPECT_TRUE(view().IsTimerEnabled(2));
  EXPECT_TRUE(view().IsTimerEnabled(3));

  shell_->window().SelectStatusDevice(1);
  EXPECT_EQ(view().Text("Label17"), "JBOD");
  EXPECT_EQ(view().Text("Label18"), "Single HDD\nPresent");
  EXPECT_EQ(view().Text("Label25"), "465 GB\n");
}

// Counts the paint events of the window's widgets.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  std::vector<std::string> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted.push_back(watched->objectName().toStdString());
    }
    return false;
  }
};

// A monitor that runs all day must not redraw what did not change: a poll that finds the same
// status paints only the status bar's trace panels (their poll counter moves), each on its own,
// and one that finds a change repaints the page.
TEST_F(DesktopProgramTest, APollThatFindsNothingNewPaintsOnlyTheTracePanels) {
  StartAndShowFirstStatus();
  shell_->window().show();
  Monitor& m = program_->monitor();
  auto poll = [&] {
    const uint32_t reads = program_->virtual_io()->Stats(1).reads;
    m.Timer2Timer();
    m.Timer2Timer();
    ASSERT_TRUE(PumpUntil([&] {
      return program_->virtual_io()->Stats(1).reads > reads &&
             (m.flags.WorkRequest.load() & work::kPoll) == 0 && m.flags.PollBusy.load() == 0;
    }));
    QCoreApplication::processEvents();
  };
  poll();  // whatever the first shown poll still had to draw
  PaintCounter counter;
  qApp->installEventFilter(&counter);
  poll();
  std::string others;
  for (const std::string& n : counter.painted) {
    if (n.rfind("StatusBar1_Panel", 0) != 0 || n == "StatusBar1_Panel4") others += n + " ";
  }
  EXPECT_GT(counter.paints, 0) << "the trace panels show the poll counter";
  EXPECT_EQ(others, "");
  counter.painted.clear();

  program_->virtual_io()->UpdateEnclosure(
      1, [](virtual_enclosure::EnclosureState& s) { s.ports[1].state = virtual_enclosure::port_state::kAbsent; });
  poll();
  EXPECT_NE(std::find(counter.painted.begin(), counter.painted.end(), "Label18"),
            counter.painted.end())
      << "the health text changes when a disk goes";
  qApp->removeEventFilter(&counter);
}

TEST_F(DesktopProgramTest, PageButtonsWaitForTheFirstDetection) {
  program_->FormCreate();
  // Nothing is listed yet, so the title names no device.
  EXPECT_EQ(shell_->window().windowTitle().toStdString(), "RIRI ZUV v0.50.11-4c_Backup");
  EXPECT_FALSE(shell_->window().ClickPageButton(4));  // SMART; FirstPass still set
  Monitor& m = program_->monitor();
  ASSERT_TRUE(PumpUntil([&] { return m.flags.DetectDone.load() == 1; }));
  m.Timer4Timer();
  ASSERT_TRUE(PumpUntil([&] { return m.flags.FirstPass.load() == 0; }));
  EXPECT_TRUE(shell_->window().ClickPageButton(4));
  EXPECT_EQ(view().CurrentPage(), 5);
}

TEST_F(DesktopProgramTest, EachPageAddressesItsOwnDevice) {
  StartAndShowFirstStatus();
  Monitor& m = program_->monitor();
  MainWindow& w = shell_->window();
  ASSERT_TRUE(w.ClickPageButton(kButtonUpgrade));
  ASSERT_TRUE(w.SelectUpgradeDevice(1));
  EXPECT_EQ(m.current_index(), 1);
  m.RefreshDeviceCaptions();  // on the Upgrade page the title names the Upgrade page's device
  EXPECT_EQ(w.windowTitle().toStdString(), "RIRI ZUV v0.50.11-4c_Backup - " + m.captions()[1]);

  ASSERT_TRUE(w.ClickPageButton(kButtonStatus));
  EXPECT_EQ(m.current_index(), 0);
  ASSERT_TRUE(w.ClickPageButton(kButtonUpgrade));
  EXPECT_EQ(m.current_index(), 1);
}

TEST_F(DesktopProgramTest, CloseIsRefusedWhileFirmwareIsWritten) {
  StartAndShowFirstStatus();
  program_->monitor().flags.MaintenanceBusy = 1;
  std::vector<std::string> shown;
  shell_->window().ui_port().SetPresenter(
      [&](QMessageBox& box) { shown.push_back(box.text().toStdString()); });
  EXPECT_FALSE(shell_->window().close());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Firmware is upgrading, please wait a moment.");
  program_->monitor().flags.MaintenanceBusy = 0;
  EXPECT_TRUE(shell_->window().close());
  EXPECT_EQ(program_->monitor().flags.ShuttingDown.load(), 1);
}

TEST_F(DesktopProgramTest, TheStatusPageOpensTheEventLogWithTheDaysLogLive) {
  StartAndShowFirstStatus();
  Monitor& m = program_->monitor();
  m.Timer2Timer();  // polling armed: the window shows the log as live
  int opened = 0;
  size_t shown = 0;
  QString title;
  program_->SetEventLogPresenter([&](EventLogDialog& dialog) {
    ++opened;
    dialog.show();
    // A second click while the window is open is ignored.
    Q_EMIT shell_->window().controlClicked("Image0_Log");
    // HDD2 is pulled; the next poll logs it and the window's next tick shows the log as it is
    // then (the worker threads sleep on the manual clock, so days may have passed meanwhile).
    program_->session().backend().virtual_io()->UpdateEnclosure(
        1, [](virtual_enclosure::EnclosureState& s) {
          s.ports[1].state = virtual_enclosure::port_state::kAbsent;
        });
    m.PollEnclosures();
    dialog.logic().Timer1Timer();
    const auto& now = program_->event_log().LogLines();
    QStringList expected;
    for (const std::string& l : now) expected << QString::fromStdString(l);
    EXPECT_EQ(dialog.memo()->toPlainText(), expected.join('\n'));
    EXPECT_TRUE(dialog.memo()->toPlainText().contains("HDD2 is absent. FF"));
    shown = static_cast<size_t>(dialog.memo()->blockCount());
    title = dialog.windowTitle();
    ASSERT_TRUE(QDir().mkpath(RIRIZUV_ARTIFACT_DIR));
    EXPECT_TRUE(dialog.grab().save(RIRIZUV_ARTIFACT_DIR "/event_log_window.png"));
    dialog.close();
  });
  Q_EMIT shell_->window().controlClicked("Image0_Log");
  EXPECT_EQ(opened, 1);
  const auto& lines = program_->event_log().LogLines();
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(shown, lines.size());
  EXPECT_EQ(title, "Event log - Real Time");
  // Every opening builds a new window that shows each line once.
  Q_EMIT shell_->window().controlClicked("Image0_Log");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(shown, lines.size());
}

}  // namespace
}  // namespace ririzuv

namespace ririzuv {
namespace {

// A scenario that cannot be loaded ends Create with the reason; destroying what was half built
// must not touch the parts that were never made (it used to crash here).
TEST(DesktopProgramCreateTest, UnloadableScenarioGivesTheReasonAndNoProgram) {
  for (const char* scenario : {"/nonexistent/missing.json", "/dev/null"}) {
    AppOptions options;
    options.use_virtual = true;
    options.virtual_scenario = scenario;
    Shell shell(options);
    std::string error;
    ManualClock clock;
    EXPECT_EQ(DesktopProgram::Create(shell, error, &clock), nullptr) << scenario;
    EXPECT_NE(error.find(scenario), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ririzuv
