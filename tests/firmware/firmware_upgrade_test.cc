/*
 * Tests the firmware upgrade from end to end against a virtual enclosure. It covers the plan's
 * size arithmetic, a full and a short image, each refusal before any flash command, failures
 * injected at erase, program and verify, retried writes, a second request during a run, and
 * probing the flash size. UpgradeRig wires one VirtualDriveIo through ControllerChannel and
 * FlashAccess into FirmwareUpgrade, sharing the busy, lock and progress atomics with the upgrade.
 * It snapshots the drive's flash before each run so a test can compare against it. Each upgrade
 * test then checks that the rig is back to idle.
 */
#include "firmware/firmware_upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "firmware/flash_size_probe.h"
#include "firmware/upgrade_plan.h"
#include "support/firmware_test_image.h"
#include "support/recording_ui.h"
#include "support/recording_upgrade_view.h"
#include "support/scripted_drive_io.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {
namespace {

using testing::MakeTestImage;
using testing::RecordingUi;
using testing::RecordingUpgradeView;
using testing::TestImageSpec;
using virtual_enclosure::Fault;
using virtual_enclosure::FaultKind;

constexpr unsigned kDrive = 1;  // the default scenario's kind 0 enclosure, 512 KiB flash, type 0x12

// Each row traces an image size through the plan. R is the next multiple of 0x2000 strictly above
// the image: 0x10000 gives 0x12000, 0x7F000 gives 0x80000, 200 gives 0x2000. The rows with R up to
// 0x10000 erase 2 × R and the larger ones erase R. The bar maximum is R/64 + R/4096 + 30, so R =
// 0x12000 gives 1152 + 18 + 30.
TEST(UpgradePlanTest, RangeEraseLengthAndBarMaximum) {
  struct Case {
    uint32_t image;
    uint32_t range, erase, bar;
  };
  const Case cases[] = {
      {0x10000, 0x12000, 0x12000, 1152 + 18 + 30},  {0xE000, 0x10000, 0x20000, 1024 + 16 + 30},
      {0xA000, 0xC000, 0x18000, 768 + 12 + 30},     {0x7F000, 0x80000, 0x80000, 8192 + 128 + 30},
      {0x80000, 0x82000, 0x82000, 8320 + 130 + 30}, {200, 0x2000, 0x4000, 128 + 2 + 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    EXPECT_EQ(FlashRange(c.image), c.range);
    EXPECT_EQ(EraseLength(c.range), c.erase);
    // R/64 is the number of 128-byte units counted twice, once programmed and once verified, and
    // R/4096 counts 4 KiB erase blocks, matching the bar positions of the full-image test.
    EXPECT_EQ(ProgressMaximum(c.range), c.bar);
  }
  // Past the flash's end nothing is erased: a 512 KiB image on a 512 KiB flash erases 128 blocks.
  EXPECT_EQ(ClampedEraseLength(FlashRange(0x80000), 0x80000), 0x80000u);
  // A 0x8000 image has R = 0xA000 and would erase 0x14000; on a 0x10000 flash the erase is cut to
  // 0x10000.
  EXPECT_EQ(ClampedEraseLength(FlashRange(0x8000), 0x10000), 0x10000u);
}

// Holds every collaborator of one upgrade as a member, so a test can change the scenario, the
// device or the faults before Run and read the flash, UI and view afterwards.
struct UpgradeRig {
  // An unchanged rig describes kDrive's enclosure as slot 0 of two and upgrades successfully; each
  // refusal case below changes one field of it.
  explicit UpgradeRig(
      const virtual_enclosure::Scenario& scenario = virtual_enclosure::DefaultScenario())
      : io(scenario, clock),
        channel(io, clock, ui),
        flash(channel, progress),
        upgrade(channel, flash, view, {busy, lock, progress}) {
    device.slot = 0;
    device.enclosure_count = 2;
    device.enclosure.drive_word = 0x40 | kDrive;
    device.enclosure.bridge_kind = 0;
    // Matches the flash type of MakeTestImage's default image, which the refusal boxes show as
    // "BIN = 12".
    device.enclosure.flash_type = 0x12;
  }

  // Snapshots the flash before the upgrade so a refused run can be shown to leave it byte for byte
  // unchanged; the image stays in the rig so a test can check it survives a failed run.
  UpgradeOutcome Run(std::vector<uint8_t> bytes) {
    image.bytes = std::move(bytes);
    before = io.FlashContents(device.enclosure.drive());
    return upgrade.UpgradeFirmware(image, device);
  }
  std::vector<uint8_t> Flash() { return io.FlashContents(device.enclosure.drive()); }
  // Only the texts of the message boxes, in the order they were shown.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.messages) texts.push_back(m.text);
    return texts;
  }
  // Flash commands the controller executed, by opcode.
  int Commands(uint8_t opcode) {
    // The fault table pairs opcode 0x23 with erase failures and 0x25 with program failures, so
    // counting both shows whether a run touched the flash at all.
    const auto log = io.Log(device.enclosure.drive());
    return static_cast<int>(std::count_if(log->commands.begin(), log->commands.end(),
                                          [&](const auto& c) { return c.opcode == opcode; }));
  }
  // Called after successful, refused and failed runs alike, so every exit path of UpgradeFirmware
  // must give back the lock it lowers to 0 and close each handle it opened.
  void ExpectIdleAfterwards() {
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(lock, 256);
    EXPECT_TRUE(view.check_boxes_enabled);
    EXPECT_FALSE(view.panel_shown);
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(io.OpenHandles(), 0u);
  }

  // Members are constructed in declaration order, and each one here comes before the members that
  // take it in the constructor's list; reordering them would hand unbuilt objects to io, channel,
  // flash or upgrade.
  ManualClock clock;
  RecordingUi ui;
  RecordingUpgradeView view;
  virtual_enclosure::VirtualDriveIo io;
  ControllerChannel channel;
  // Passed to FirmwareUpgrade by reference; during a run MaintenanceBusy reports true and lock
  // reads 0, as the nested-request test observes.
  std::atomic<uint8_t> busy{0};
  std::atomic<int> lock{256};
  std::atomic<uint32_t> progress{0};
  FlashAccess flash;
  FirmwareUpgrade upgrade;
  UpgradeDevice device;
  FirmwareImage image;
  // Flash contents taken by Run just before the upgrade starts.
  std::vector<uint8_t> before;
};

// A 0x80000 image fills the 512 KiB flash: 128 erase commands of 4 KiB and 4096 program commands
// of 128 bytes. The bar moves to 128 after erasing, by 4096 after programming and by 4096 more
// after verifying. It ends at 8320, below its maximum of 8480, because that maximum comes from the
// unclamped R = 0x82000.
TEST(FirmwareUpgradeTest, FullFlashImageEndToEnd) {
  UpgradeRig rig;
  const auto bytes = MakeTestImage({.size = 0x80000, .seed = 7});
  ASSERT_EQ(rig.Run(bytes), UpgradeOutcome::kDone);
  EXPECT_EQ(rig.Flash(), bytes);
  EXPECT_EQ(rig.io.NorViolations(kDrive), 0u);
  EXPECT_EQ(rig.Commands(0x23), 128);
  EXPECT_EQ(rig.Commands(0x25), 4096);
  // On success the only box is the completion message; steps and positions went to the view.
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].text,
            "Firmware Upgrade 3/3 completed!\n\nPlease power off this device or the system,\n"
            "and power on it to enable the new firmware!");
  EXPECT_EQ(rig.ui.messages[0].caption, "Firmware Upgrade Message");
  EXPECT_EQ(rig.ui.messages[0].icon, MessageIcon::kExclamation);
  EXPECT_EQ(rig.ui.panels[4], "SPI Verify OK");
  EXPECT_EQ(rig.view.progress_caption, "Firmware Update...");
  EXPECT_EQ(rig.view.steps,
            (std::vector<std::string>{"Process 1 / 3", "Process 2 / 3", "Process 3 / 3"}));
  EXPECT_EQ(rig.view.bar_maximum, 8320 + 130 + 30);
  EXPECT_EQ(rig.view.bar_positions, (std::vector<int>{0, 128, 128 + 4096, 128 + 8192}));
  rig.ExpectIdleAfterwards();
}

// The messages of a run as the panel showed them, in order, from "SPI = " on.
std::vector<std::string> PanelTrail(const RecordingUi& ui) {
  std::vector<std::string> trail;
  // panel_history keeps each text set on any panel, so filtering panel 4 gives the run's
  // progression, where ui.panels[4] gives only where it ended.
  for (const auto& [panel, text] : ui.panel_history) {
    if (panel == 4) trail.push_back(text);
  }
  return trail;
}

TEST(FirmwareUpgradeTest, ShortImageLeavesTheRestOfItsLastUnitErased) {
  UpgradeRig rig;
  // 0x3077 bytes give R = 0x4000 and an erase of 0x8000, eight blocks; the check below requires
  // 0xFF from the image's last byte up to 0x8000, so the unprogrammed tail of the last 128-byte
  // unit must stay erased.
  const auto bytes = MakeTestImage({.size = 0x3000 + 77});
  ASSERT_EQ(rig.Run(bytes), UpgradeOutcome::kDone);
  const auto flash = rig.Flash();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), flash.begin()));
  // Everything erased past the image stays erased, its last unit's tail included.
  EXPECT_TRUE(std::all_of(flash.begin() + bytes.size(),
                          flash.begin() + 2 * FlashRange(bytes.size()),
                          [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(rig.Commands(0x23), 8);  // R = 0x4000, erased twice over
  // Exact equality: the type line and each finished step appear in order with nothing else on the
  // panel between them.
  EXPECT_EQ(PanelTrail(rig.ui), (std::vector<std::string>{"SPI = 12, BIN = 12", "SPI Erase OK",
                                                          "SPI Program OK", "SPI Verify OK"}));
}

// Each case breaks one precondition on a fresh rig with a 0x8000 image. The run must end with one
// box captioned "Message", no erase or program command, no progress steps and the flash as it was.
TEST(FirmwareUpgradeTest, RefusalsLeaveTheFlashUntouched) {
  struct Case {
    const char* name;
    std::function<void(UpgradeRig&, std::vector<uint8_t>&)> set_up;
    UpgradeOutcome outcome;
    std::string box;
  };
  // Sizes in the too-large box are hex, image first; a silent controller leaves the flash size
  // unknown, which is refused in its own right.
  const std::vector<Case> cases = {
      {"no image", [](UpgradeRig&, auto& b) { b.clear(); }, UpgradeOutcome::kNoImage,
       "Please Load Firmware File First "},
      {"flash type", [](UpgradeRig& r, auto&) { r.device.enclosure.flash_type = 0x01; },
       UpgradeOutcome::kWrongFlashType, "Incorrect Firmware Type! SPI = 01, BIN = 12"},
      {"no device", [](UpgradeRig& r, auto&) { r.device.enclosure_count = 0; },
       UpgradeOutcome::kNoDevice, "No Device found !"},
      {"larger than the flash", [](UpgradeRig&, auto& b) { b = MakeTestImage({.size = 0x80001}); },
       UpgradeOutcome::kTooLarge,
       "The firmware file is larger than this device's flash.\nBIN = 80001, SPI = 80000"},
      {"controller silent", [](UpgradeRig& r, auto&) { r.io.SetAnswering(kDrive, false); },
       UpgradeOutcome::kFlashUnknown, "Cannot tell the size of this device's flash."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeRig rig;
    auto bytes = MakeTestImage({.size = 0x8000});
    // Runs after the rig is built and before Run, so it may edit the device, the virtual drive or
    // the bytes handed to Run.
    c.set_up(rig, bytes);
    EXPECT_EQ(rig.Run(bytes), c.outcome);
    EXPECT_EQ(rig.Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(rig.ui.messages[0].caption, "Message");
    EXPECT_EQ(rig.Flash(), rig.before);
    EXPECT_EQ(rig.Commands(0x23) + rig.Commands(0x25), 0);
    EXPECT_TRUE(rig.view.steps.empty());  // the progress panel never came up
    rig.ExpectIdleAfterwards();
  }
}

// With bridge kind 1 the run completes although the device reports flash type 01 and the image
// carries 02; the panel still shows both types first.
TEST(FirmwareUpgradeTest, BridgeKindOneGoesOnWithAnotherFlashType) {
  UpgradeRig rig;
  rig.device.enclosure.flash_type = 0x01;
  rig.device.enclosure.bridge_kind = 1;
  const auto bytes = MakeTestImage({.size = 0x8000, .flash_type = 0x02});
  EXPECT_EQ(rig.Run(bytes), UpgradeOutcome::kDone);
  EXPECT_EQ(PanelTrail(rig.ui).front(), "SPI = 01, BIN = 02");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), rig.Flash().begin()));
}

// Every failing step ends with the panel's text in a box, skips the later steps, and leaves the
// flash as far as it got.
TEST(FirmwareUpgradeTest, FailingStepsOnTheVirtualFlash) {
  const uint32_t size = 0x8000;  // R = 0xA000, erase 0x14000 (20 blocks), 256 units
  struct Case {
    const char* name;
    Fault fault;
    UpgradeOutcome outcome;
    std::string box;
    std::function<void(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& before,
                       const std::vector<uint8_t>& image)>
        flash_check;
  };
  // True when every byte in [from, to) reads 0xFF, the erased value.
  auto erased = [](const std::vector<uint8_t>& f, uint32_t from, uint32_t to) {
    return std::all_of(f.begin() + from, f.begin() + to, [](uint8_t b) { return b == 0xFF; });
  };
  const std::vector<Case> cases = {
      {"erase",
       {.kind = FaultKind::kFlashError, .drive = kDrive, .command = 0x23, .address = 0x5000},
       UpgradeOutcome::kEraseFailed,
       "SPI Erase Fail.",
       [&](const auto& f, const auto& before, const auto&) {
         // Erasing stopped at the block holding 0x5000: everything below it is erased, and
         // everything from it on still matches the snapshot.
         EXPECT_TRUE(erased(f, 0, 0x5000));
         EXPECT_TRUE(std::equal(f.begin() + 0x5000, f.end(), before.begin() + 0x5000));
       }},
      {"program",
       {.kind = FaultKind::kFlashError, .drive = kDrive, .command = 0x25, .address = 0x4000},
       UpgradeOutcome::kProgramFailed,
       "SPI Program Fail.",
       [&](const auto& f, const auto&, const auto& image) {
         // Units below the faulting 0x4000 hold the image, and from there up to the erase length
         // 0x14000 nothing was written.
         EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x4000, f.begin()));
         EXPECT_TRUE(erased(f, 0x4000, 0x14000));
       }},
      {"controller lost",
       {.kind = FaultKind::kControllerLost, .drive = kDrive, .command = 0x25, .address = 0x2000},
       UpgradeOutcome::kProgramFailed,
       "SPI Program Fail.",
       [&](const auto& f, const auto&, const auto& image) {
         // A lost controller during programming gives the same outcome and box as a flash error at
         // that address.
         EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x2000, f.begin()));
         EXPECT_TRUE(erased(f, 0x2000, 0x14000));
       }},
      {"verify read",
       {.kind = FaultKind::kFlashError, .drive = kDrive, .command = 0x20, .address = 0x7F80},
       UpgradeOutcome::kVerifyReadFailed,
       "ReadSPI fail, Address = 7F80",
       [&](const auto& f, const auto&, const auto& image) {
         // 0x7F80 is the last 128-byte unit of the 0x8000 image, so programming finished and only
         // the verify read failed; the box prints the address as four hex digits.
         EXPECT_TRUE(std::equal(image.begin(), image.end(), f.begin()));
       }},
      {"stuck bit",
       {.kind = FaultKind::kStuckBit, .drive = kDrive, .address = 0x6001, .mask = 0x80},
       UpgradeOutcome::kVerifyMismatch,
       "SPI Verify fail !!!",
       [&](const auto& f, const auto&, const auto& image) {
         // The cell keeps bit 0x80 set where the image has it cleared, which is what verify
         // catches.
         EXPECT_EQ(f[0x6001], image[0x6001] | 0x80);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpgradeRig rig;
    // The fault is registered before Run, so it applies to the run's commands from the first one.
    rig.io.AddFault(c.fault);
    auto bytes = MakeTestImage({.size = size, .seed = 3});
    bytes[0x6001] &= 0x7F;  // a cleared bit for the stuck cell to keep set
    EXPECT_EQ(rig.Run(bytes), c.outcome);
    EXPECT_EQ(rig.Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(rig.ui.messages[0].caption, "Message");
    EXPECT_EQ(rig.ui.panels[4], c.box);
    c.flash_check(rig.Flash(), rig.before, bytes);
    rig.ExpectIdleAfterwards();
    // The loaded image survives a failed run for another attempt.
    EXPECT_EQ(rig.image.bytes, bytes);
  }
}

TEST(FirmwareUpgradeTest, RetriedUnitsGoOnAndShowTheirAttempts) {
  UpgradeRig rig;
  // The program fault at 0x80 fires twice, the next attempt at that unit succeeds and the run
  // completes; the panel reports the count and the address as four hex digits.
  rig.io.AddFault({.kind = FaultKind::kFlashError,
                   .drive = kDrive,
                   .command = 0x25,
                   .times = 2,
                   .address = 0x80});
  const auto bytes = MakeTestImage({.size = 0x1000});
  EXPECT_EQ(rig.Run(bytes), UpgradeOutcome::kDone);
  const auto trail = PanelTrail(rig.ui);
  EXPECT_NE(std::find(trail.begin(), trail.end(), "WriteSPI fail2 times, Address = 0080"),
            trail.end());
}

// While a run holds the flags, a second request does nothing at all; the close guard reads the
// same flag.
TEST(FirmwareUpgradeTest, ASecondRequestDuringARunIsIgnored) {
  UpgradeRig rig;
  int nested = 0;
  // Forwards boxes and panels to the rig's RecordingUi but turns event pumping into a hook, so the
  // test can act from inside a running upgrade as a user click would.
  struct PumpingUi : UiPort {
    RecordingUi& inner;
    std::function<void()> on_pump;
    explicit PumpingUi(RecordingUi& r) : inner(r) {}
    void ShowMessage(std::string_view t, std::string_view c, MessageIcon i) override {
      inner.ShowMessage(t, c, i);
    }
    void SetStatusPanel(int p, std::string_view t) override { inner.SetStatusPanel(p, t); }
    void ProcessPendingEvents() override {
      if (on_pump) on_pump();
    }
    std::string PanelText(int p) const override { return inner.PanelText(p); }
  } pumping(rig.ui);
  // A second channel, flash access and upgrade are built on the rig's io, clock, view and atomics
  // because the rig's own channel is bound to the plain RecordingUi.
  ControllerChannel channel(rig.io, rig.clock, pumping);
  FlashAccess flash(channel, rig.progress);
  FirmwareUpgrade upgrade(channel, flash, rig.view, {rig.busy, rig.lock, rig.progress});
  rig.image.bytes = MakeTestImage({.size = 0x1000});
  // On the 101st pump, well inside the run, the shared state must show a run in progress, and the
  // nested call must return kBusy.
  pumping.on_pump = [&] {
    if (nested++ == 100) {
      EXPECT_TRUE(upgrade.MaintenanceBusy());
      EXPECT_EQ(rig.lock, 0);
      EXPECT_FALSE(rig.view.check_boxes_enabled);
      EXPECT_EQ(upgrade.UpgradeFirmware(rig.image, rig.device), UpgradeOutcome::kBusy);
    }
  };
  EXPECT_EQ(upgrade.UpgradeFirmware(rig.image, rig.device), UpgradeOutcome::kDone);
  // More than 100 pumps proves the nested check ran; a single box proves the nested call showed
  // none.
  EXPECT_GT(nested, 100);
  EXPECT_EQ(rig.ui.messages.size(), 1u);
  rig.ExpectIdleAfterwards();
}

TEST(FlashSizeProbeTest, FindsTheEndWhereTheFlashRefuses) {
  // The probe must return each configured size of kDrive's flash exactly, from 0x10000 up to
  // 0x200000.
  for (uint32_t size : {0x10000u, 0x40000u, 0x80000u, 0x200000u}) {
    SCOPED_TRACE(size);
    auto scenario = virtual_enclosure::DefaultScenario();
    scenario.drives[kDrive].enclosure.flash_size = size;
    UpgradeRig rig(scenario);
    EXPECT_EQ(ProbeFlashSize(rig.channel, kDrive), size);
  }
  UpgradeRig rig;
  EXPECT_EQ(ProbeFlashSize(rig.channel, 0), std::nullopt);  // a plain disk answers nothing
}

// A part that ignores the address bits above its size shows its own header again at the size.
TEST(FlashSizeProbeTest, FindsTheEndOfAFlashThatWrapsAround) {
  const uint32_t size = 0x40000;
  const auto flash = MakeTestImage({.size = size});
  testing::ScriptedDriveIo io;
  // Rebuilds the requested address from command fields 10 and 11 in 128-byte units and answers
  // from the flash at that address modulo the size, so a read at 0x40000 returns the image's start
  // again.
  io.responder = [&](const std::vector<uint32_t>& f) {
    auto reply = testing::ScriptedDriveIo::Reply(0x20);
    const uint32_t address = (((f[10] - 512) << 8) | (f[11] - 512)) * 128;
    std::copy_n(flash.begin() + address % size, 128, reply.begin() + 80);
    return reply;
  };
  ManualClock clock;
  RecordingUi ui;
  ControllerChannel channel(io, clock, ui);
  EXPECT_EQ(ProbeFlashSize(channel, 1), size);
}

}  // namespace
}  // namespace ririzuv
