// The Upgrade page in the real window on the virtual enclosure, offscreen: load through the
// file dialog, upgrade with the progress panel up, the close guard and the session-end guard
// during the run, the window kept painting, and a screenshot of the run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/qt_pump.h"
#include "app/desktop_program.h"
#include "app/panel_status_bar.h"
#include "app/qt_ui_port.h"
#include "firmware/upgrade_plan.h"
#include "support/firmware_test_image.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {
namespace {

using testing::PumpUntil;

// Drive 1's codes in the built-in set-up: flash type 0x12, version and product from its
// firmware revision "140520.1".
testing::TestImageSpec ImageForDrive1(uint32_t size) {
  // The fixed fields match drive 1's codes, so an image from this spec passes the load checks.
  // Only the size differs between cases.
  return {.size = size,
          .flash_type = 0x12,
          .version_code = 0x34313530,
          .product_high = 0x30,
          .product_low = 0x32,
          .seed = 11};
}

// Each case starts on the Upgrade page of a virtual enclosure whose detection and first pass are
// done. Boxes and captions are recorded in two parallel vectors, one entry per box.
class UpgradePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / "ririzuv-upgrade-page-test";
    std::filesystem::create_directories(folder_);
    // Points the program's settings into the temporary folder. TearDown deletes that folder.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    AppOptions options;
    options.use_virtual = true;
    // RIRIZUV_UPGRADE_FIGURES=SCENARIO.json: a 512 KiB run on the real clock against that
    // scenario (bench/scenarios/latency-50us.json), printing its wall time and longest stall.
    const char* figures = std::getenv("RIRIZUV_UPGRADE_FIGURES");
    const bool real_clock = figures != nullptr;
    if (figures) options.virtual_scenario = figures;
    shell_ = std::make_unique<Shell>(options);
    std::string error;
    // A null clock means the real clock. clock_ is declared before program_, so it is destroyed
    // after the program that uses it.
    program_ = DesktopProgram::Create(*shell_, error, real_clock ? nullptr : &clock_);
    ASSERT_TRUE(program_) << error;
    shell_->window().ui_port().SetPresenter([this](QMessageBox& box) {
      boxes_.push_back(box.text().toStdString());
      captions_.push_back(box.windowTitle().toStdString());
    });
    // The order matters. FormCreate starts detection, Timer4Timer is called once only after
    // DetectDone is 1, and the page is opened only after FirstPass drops to 0.
    program_->FormCreate();
    Monitor& m = program_->monitor();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.DetectDone.load() == 1; }));
    m.Timer4Timer();
    ASSERT_TRUE(PumpUntil([&] { return m.flags.FirstPass.load() == 0; }));
    ASSERT_TRUE(shell_->window().ClickPageButton(kButtonUpgrade));
  }
  void TearDown() override {
    if (program_) program_->Shutdown();
    std::filesystem::remove_all(folder_);
  }

  std::string WriteImage(const std::vector<uint8_t>& bytes, const char* name) {
    const std::string path = (folder_ / name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void Click(const char* name) {
    auto* button = shell_->window().findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  void Load(std::optional<std::string> path) {
    // Replaces the file dialog. std::nullopt plays a cancelled dialog.
    program_->SetFileDialog([path] { return path; });
    Click("Image2_Load");
  }
  std::string Panel(int p) { return shell_->window().status_bar()->PanelText(p).toStdString(); }
  FormView& view() { return shell_->form_view(); }

  ManualClock clock_;
  std::filesystem::path folder_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<DesktopProgram> program_;
  std::vector<std::string> boxes_;
  std::vector<std::string> captions_;
};

TEST_F(UpgradePageTest, LoadShowsTheFileAndItsChecksAndACancelKeepsTheImage) {
  const auto bytes = testing::MakeTestImage(ImageForDrive1(0x4000));
  const std::string path = WriteImage(bytes, "good.bin");
  Load(path);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(program_->upgrade_page().image().bytes, bytes);
  EXPECT_EQ(view().Text("Edit9"), path);
  EXPECT_EQ(Panel(4), "File:" + path);
  EXPECT_EQ(Panel(0), ChecksumText(ImageChecksum(bytes)));
  EXPECT_EQ(Panel(2), "F:34313530");
  EXPECT_EQ(Panel(3), "C:34313530");
  // The file panel grows past its default width to fit the path.
  EXPECT_GT(shell_->window().status_bar()->panel(4)->width(), PanelStatusBar::kPanelWidths[4]);

  Load(std::nullopt);
  // A cancelled load leaves the previous image in place.
  EXPECT_EQ(program_->upgrade_page().image().bytes, bytes);

  auto bad = bytes;
  // Flipping one bit at offset 133 makes the load fail with the GUID error. Unlike a cancel, the
  // failure leaves no image loaded, so the upgrade below is refused.
  bad[133] ^= 0x40;
  Load(WriteImage(bad, "bad.bin"));
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "Threr are GUID error in the firmware file.\nPlease check it."});
  EXPECT_EQ(captions_[0], "Error");
  EXPECT_FALSE(program_->upgrade_page().image().loaded());
  Click("Image2_Upgrade");
  EXPECT_EQ(boxes_.back(), "Please Load Firmware File First ");
}

TEST_F(UpgradePageTest, UpgradeRunsWithProgressAndGuardsTheWindowAndTheSession) {
  const bool figures = std::getenv("RIRIZUV_UPGRADE_FIGURES") != nullptr;
  // 32 KiB normally, 512 KiB for a figures run.
  const auto bytes = testing::MakeTestImage(ImageForDrive1(figures ? 0x80000 : 0x8000));
  Load(WriteImage(bytes, "good.bin"));
  ASSERT_TRUE(program_->upgrade_page().image().loaded());

  MainWindow& w = shell_->window();
  auto* bar = w.findChild<QProgressBar*>("ProgressBar1");
  QElapsedTimer since_tick;
  qint64 longest_gap_ms = 0;
  int ticks = 0;
  bool guarded = false;
  std::string step_seen;
  // Ticks only while the event loop runs: the longest gap is the window's longest stall.
  QTimer painter;
  painter.setInterval(1);
  QObject::connect(&painter, &QTimer::timeout, [&] {
    if (since_tick.isValid()) longest_gap_ms = std::max(longest_gap_ms, since_tick.elapsed());
    // The test's own work below (the screenshot) is no stall of the program's.
    struct Restart {
      QElapsedTimer& t;
      ~Restart() { t.start(); }
    } restart{since_tick};
    ++ticks;
    // Runs once, on the first tick after the progress panel shows. guarded is true only if the
    // window refuses to close, the session refuses to end and switching the upgrade device is
    // refused.
    if (!guarded && step_seen.empty() && view().IsVisible("Panel1")) {
      guarded = !w.close() && !program_->MaySessionEnd() && !w.SelectUpgradeDevice(1);
      step_seen = view().Text("Panel1");
      EXPECT_TRUE(view().IsVisible("Panel1"));
      EXPECT_EQ(view().Text("Label12"), "Firmware Update...");
      EXPECT_FALSE(w.findChild<QWidget*>("CheckBox1")->isEnabled());
      const QString artifacts = RIRIZUV_ARTIFACT_DIR;
      QDir().mkpath(artifacts);
      w.grab().save(artifacts + "/upgrade_page_running.png");
    }
  });
  painter.start();
  // Counts taken before the run, so the figures below cover only the upgrade.
  const uint32_t reads_before = program_->virtual_io()->Stats(1).reads;
  const size_t commands_before = program_->virtual_io()->Log(1)->commands.size();
  QElapsedTimer run;
  run.start();
  // The click returns only when the upgrade is over, and the painter ticks inside it. run_ms is
  // therefore the whole run's wall time.
  Click("Image2_Upgrade");
  const qint64 run_ms = run.elapsed();
  painter.stop();

  EXPECT_TRUE(guarded);
  EXPECT_FALSE(step_seen.empty());
  EXPECT_EQ(bar->maximum(), static_cast<int>(ProgressMaximum(FlashRange(bytes.size()))));
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0], "Firmware is upgrading, please wait a moment.");
  EXPECT_EQ(boxes_[1], "Firmware is upgrading, please wait a moment.");
  EXPECT_EQ(boxes_[2],
            "Firmware Upgrade 3/3 completed!\n\nPlease power off this device or the system,\n"
            "and power on it to enable the new firmware!");
  EXPECT_EQ(captions_[2], "Firmware Upgrade Message");
  const auto flash = program_->virtual_io()->FlashContents(1);
  // Only the flash's first bytes are compared. The flash may be larger than the image.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), flash.begin()));
  EXPECT_FALSE(view().IsVisible("Panel1"));
  EXPECT_TRUE(w.findChild<QWidget*>("CheckBox1")->isEnabled());
  EXPECT_EQ(program_->monitor().flags.UpgradeLock.load(), 256);
  // The window was never blocked for 50 ms or more during the run.
  EXPECT_LT(longest_gap_ms, 50);
  if (figures) {
    // The floor: every sector read at the scenario's latency, and the one 10 ms pause that
    // follows each reply poll (every command is answered at its first poll here).
    const uint32_t reads = program_->virtual_io()->Stats(1).reads - reads_before;
    const size_t commands = program_->virtual_io()->Log(1)->commands.size() - commands_before;
    // For example, 1000 reads and 20 commands give 1000 × 0.05 + 20 × 10 = 250 ms. A 500 ms run
    // then prints ratio 2.000.
    const double floor_ms = reads * 0.05 + commands * 10.0;
    std::printf(
        "upgrade of %zu bytes: %lld ms; %u reads, %zu commands, floor %.0f ms, ratio %.3f; "
        "longest stall %lld ms over %d paints\n",
        bytes.size(), static_cast<long long>(run_ms), reads, commands, floor_ms, run_ms / floor_ms,
        static_cast<long long>(longest_gap_ms), ticks);
  }
  // Afterwards the window closes.
  EXPECT_TRUE(program_->MaySessionEnd());
  EXPECT_TRUE(w.close());
}

}  // namespace
}  // namespace ririzuv
