// The SMART page of the desktop program on the virtual enclosure, offscreen: the monitor's
// SMART requests fetch through the worker hand-over, the page shows coloured rows and the
// verdict, the disk selectors switch disks, and the countdown's double click writes the dumps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/qt_pump.h"
#include "app/desktop_program.h"
#include "app/panel_status_bar.h"

namespace ririzuv {
namespace {

namespace fs = std::filesystem;

using testing::PumpUntil;

// Starts the desktop program on the virtual enclosure with the smart-failing scenario and a manual
// clock, then waits until detection, the first poll and the SMART hand-over are done, so each test
// begins on settled SMART data.
class DesktopSmartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test processes apart; TearDown removes
    // the folder.
    home_ = fs::temp_directory_path() / ("ririzuv-smart-test-" + std::to_string(getpid()));
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    // The dump test later looks for its files under this state folder.
    setenv("RIRIZUV_HOME", (home_ / "state").c_str(), 1);
    AppOptions options;
    options.use_virtual = true;
    options.virtual_scenario = RIRIZUV_SCENARIO_DIR "/smart-failing.json";
    shell_ = std::make_unique<Shell>(options);
    std::string error;
    program_ = DesktopProgram::Create(*shell_, error, &clock_);
    ASSERT_TRUE(program_) << error;
    program_->FormCreate();
    Monitor& m = program_->monitor();
    // Detection runs on a worker; after it, the test fires Timer4Timer itself and waits for
    // FirstPass to clear before any page is used.
    ASSERT_TRUE(PumpUntil([&] { return m.flags.DetectDone.load() == 1; }));
    m.Timer4Timer();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.FirstPass.load() == 0; }));
    // The detection asked for thresholds and data; the worker hands both over.
    ASSERT_TRUE(PumpUntil([&] {
      return m.flags.SmartThresholdsRead.load() == 1 &&
             (m.flags.WorkRequest.load() & work::kSmartData) == 0;
    }));
  }
  void TearDown() override {
    if (program_) program_->Shutdown();
    fs::remove_all(home_);
  }
  // Finds a child of the main window by type and object name; null when there is none.
  template <typename T>
  T* Find(const char* name) {
    return shell_->window().findChild<T*>(name);
  }
  // Page button 4 must lead to the SMART page, or the test stops here.
  void OpenSmartPage() {
    ASSERT_TRUE(shell_->window().ClickPageButton(4));
    ASSERT_EQ(shell_->window().current_page(), kPageSmart);
  }

  ManualClock clock_;
  fs::path home_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<DesktopProgram> program_;
};

TEST_F(DesktopSmartTest, PageShowsColouredRowsVerdictAnd4kLine) {
  OpenSmartPage();
  auto* grid = Find<QTableWidget>("StringGrid3");
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->isVisibleTo(&shell_->window()));
  // The row indices below depend on the scenario's attribute list, which gives 16 rows.
  ASSERT_EQ(grid->rowCount(), 16);
  EXPECT_EQ(grid->item(3, 0)->text(), "05-Reallocated sector count");
  EXPECT_EQ(grid->item(3, 5)->text(), "Error");
  EXPECT_EQ(grid->item(3, 2)->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(grid->item(12, 5)->text(), "Alert") << "reallocation events";
  EXPECT_EQ(grid->item(12, 1)->background().color(), QColor(255, 255, 0));
  EXPECT_EQ(grid->item(0, 4)->background().color(), QColor(255, 255, 255));
  auto* verdict = Find<QLabel>("Label23");
  EXPECT_EQ(verdict->text(), " Error ");
  EXPECT_EQ(verdict->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Find<QLabel>("Label24")->text(), " 4K Sector supported : Yes ");
  EXPECT_EQ(Find<QLabel>("Label24")->toolTip(), "WORD[106]=0x6003");
  EXPECT_EQ(Find<QLabel>("Label22")->text(), " SMART - HDD1 : VD-2000 Virtual Disk");
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 0);

  const fs::path artifacts = RIRIZUV_ARTIFACT_DIR;
  fs::create_directories(artifacts);
  // A screenshot saved as an artifact; whether the save succeeds is not checked.
  shell_->window().grab().save(QString::fromStdString((artifacts / "smart_page.png").string()));

  // The grid's tooltip follows the selected cell.
  grid->setCurrentCell(5, 4);
  EXPECT_EQ(grid->toolTip(), "000000001AA5");

  // Switching to the second disk updates the same label objects in place, so the earlier pointers
  // still hold.
  shell_->window().SelectSmartDisk(1);
  EXPECT_EQ(verdict->text(), " Warning ");
  EXPECT_EQ(verdict->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(Find<QLabel>("Label24")->text(), " 4K Sector supported : No ");
}

TEST_F(DesktopSmartTest, CountdownAndDumpsOnDoubleClick) {
  OpenSmartPage();
  Monitor& m = program_->monitor();
  // The countdown is set by hand; each Timer3Timer call shows one second less than the previous
  // one, starting from the value set here.
  m.flags.SmartCountdown = 2;
  m.Timer3Timer();
  EXPECT_EQ(Find<QLabel>("Label21")->text(), "Updates after 2 seconds.");
  m.Timer3Timer();
  EXPECT_EQ(Find<QLabel>("Label21")->text(), "Updates after 1 second.");

  // A double click on the countdown label writes both dumps, 1024 bytes each, into the virtual
  // run's folder under the state home.
  Q_EMIT shell_->window().controlDoubleClicked("Label21");
  const fs::path folder = home_ / "state" / "virtual";
  EXPECT_EQ(fs::file_size(folder / "dSMART00.bin"), 1024u);
  EXPECT_EQ(fs::file_size(folder / "sSMART00.bin"), 1024u);
  // The program folder holds at most the virtual run's own log folder, never its dumps.
  EXPECT_FALSE(fs::exists(home_ / "state" / "dSMART00.bin"));
  EXPECT_FALSE(fs::exists(home_ / "state" / "sSMART00.bin"));
}

}  // namespace
}  // namespace ririzuv
