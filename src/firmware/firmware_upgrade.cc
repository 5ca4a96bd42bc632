/*
 * Runs the firmware upgrade of one enclosure. UpgradeFirmware atomically claims the shared busy
 * flag, then checks in turn that an image is loaded, that the slot is in range, that the flash
 * type matches (bridge kind 0 only) and that the image fits the probed flash size; only then does
 * Run erase, program and read back through FlashAccess. Run moves the progress bar from the shared
 * counter. Every exit taken after the flag is claimed passes through EndMaintenance, and on
 * failure the message box repeats the status panel's last text.
 */
#include "firmware/firmware_upgrade.h"

#include <cstdio>
#include <vector>

#include "firmware/flash_size_probe.h"
#include "firmware/upgrade_plan.h"

namespace ririzuv {
namespace {

constexpr char kMessageCaption[] = "Message";

// Two uppercase digits, so 0x1 gives "01"; the 4-char buffer holds them and the terminator.
std::string HexByteText(uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

std::string FlashTypeText(uint8_t spi, uint8_t bin) {
  return "SPI = " + HexByteText(spi) + ", BIN = " + HexByteText(bin);
}

bool CheckFlashType(const EnclosureSlot& slot, const FirmwareImage& image) {
  // The image's flash_type() is 0 when the image is too short to carry that byte, so such an image
  // matches only a controller that reports type 0.
  return slot.flash_type == image.flash_type();
}

std::string TooLargeText(uint32_t image_size, uint32_t flash_size) {
  return "The firmware file is larger than this device's flash.\nBIN = " +
         FlashAddressText(image_size) + ", SPI = " + FlashAddressText(flash_size);
}

FirmwareUpgrade::FirmwareUpgrade(ControllerChannel& channel, FlashAccess& flash,
                                 UpgradePageView& view, MaintenanceFlags flags)
    : channel_(channel), flash_(flash), ui_(channel.ui()), view_(view), flags_(flags) {}

void FirmwareUpgrade::Panel(const std::string& text) { ui_.SetStatusPanel(kMessagePanel, text); }

void FirmwareUpgrade::Box(const std::string& text) {
  ui_.ShowMessage(text, kMessageCaption, MessageIcon::kNone);
}

void FirmwareUpgrade::BeginMaintenance() {
  flags_.MaintenanceBusy = 1;
  view_.SetDeviceCheckBoxesEnabled(false);
}

void FirmwareUpgrade::EndMaintenance() {
  // The lock is cleared and the check boxes re-enabled before busy drops, so code that sees busy
  // at 0 also finds no locked slot.
  flags_.UpgradeLock = kNoUpgradeSlot;
  view_.SetDeviceCheckBoxesEnabled(true);
  flags_.MaintenanceBusy = 0;
}

UpgradeOutcome FirmwareUpgrade::UpgradeFirmware(const FirmwareImage& image,
                                                const UpgradeDevice& device) {
  // Taken in one step, so a second request arriving from a pumped event cannot slip in.
  uint8_t idle = 0;
  // This succeeds only when the flag is 0, and it sets the flag to 1. kBusy returns without
  // calling EndMaintenance, so the flags of the run already in progress stay untouched.
  if (!flags_.MaintenanceBusy.compare_exchange_strong(idle, 1)) return UpgradeOutcome::kBusy;
  BeginMaintenance();
  if (!image.loaded()) {
    Box(upgrade_text::kNoImage);
    EndMaintenance();
    return UpgradeOutcome::kNoImage;
  }
  // An empty enclosure list, a negative slot or a slot at or past the count all end here.
  if (device.enclosure_count == 0 || device.slot < 0 || device.slot >= device.enclosure_count) {
    Panel("Device not found!!!");
    Box("No Device found !");
    EndMaintenance();
    return UpgradeOutcome::kNoDevice;
  }
  flags_.UpgradeLock = device.slot;

  const uint8_t spi = device.enclosure.flash_type;
  const uint8_t bin = image.flash_type();
  Panel(FlashTypeText(spi, bin));
  // Computed ahead of the checks; it sets both the progress maximum and the erase length in Run.
  const uint32_t range = FlashRange(image.size());
  // Bridge kind 1 controllers report a flash type that does not follow the images: only kind 0
  // is held to it.
  if (!CheckFlashType(device.enclosure, image) && device.enclosure.bridge_kind == 0) {
    EndMaintenance();
    Box("Incorrect Firmware Type! " + FlashTypeText(spi, bin));
    return UpgradeOutcome::kWrongFlashType;
  }

  // Nothing may be erased for an image that cannot be programmed whole.
  const std::optional<uint32_t> flash_size = ProbeFlashSize(channel_, device.enclosure.drive());
  if (!flash_size) {
    Panel(upgrade_text::kFlashUnknown);
    EndMaintenance();
    Box(upgrade_text::kFlashUnknown);
    return UpgradeOutcome::kFlashUnknown;
  }
  // Example: a 0x800000-byte image against a probed 0x400000-byte flash stops here before anything
  // is erased.
  if (image.size() > *flash_size) {
    const std::string text = TooLargeText(image.size(), *flash_size);
    Panel(text);
    EndMaintenance();
    Box(text);
    return UpgradeOutcome::kTooLarge;
  }

  const UpgradeOutcome outcome = Run(image, device, range, *flash_size);
  // The progress timer and panel are hidden whatever Run returns.
  view_.SetProgressTimer(false);
  view_.ShowProgressPanel(false);
  if (outcome == UpgradeOutcome::kDone) {
    ui_.ShowMessage(upgrade_text::kSuccess, "Firmware Upgrade Message", MessageIcon::kExclamation);
  } else {
    // For example, "SPI Erase Fail.", or for a verify read failure, whatever ReadSPI left in the
    // panel.
    Box(ui_.PanelText(kMessagePanel));
  }
  EndMaintenance();
  return outcome;
}

UpgradeOutcome FirmwareUpgrade::Run(const FirmwareImage& image, const UpgradeDevice& device,
                                    uint32_t range, uint32_t flash_size) {
  view_.SetProgressCaption("Firmware Update...");
  // The counter is reset so that the position() calls below start the bar at 0.
  flags_.ProgressCounter = 0;
  view_.SetProgressRange(static_cast<int>(ProgressMaximum(range)));
  view_.SetProgressPosition(0);
  view_.SetStepCaption("Process 1 / 3");
  view_.ShowProgressPanel(true);
  view_.SetProgressTimer(true);

  const FlashTarget target{.enclosure_count = device.enclosure_count,
                           .upgrade_lock = device.slot,
                           .locked_drive = device.enclosure.drive()};
  auto position = [&] {
    view_.SetProgressPosition(static_cast<int>(flags_.ProgressCounter.load()));
  };

  // Erase, write and read all start at flash address 0.
  const bool erased = flash_.EraseSPI(target, 0, ClampedEraseLength(range, flash_size));
  position();
  if (!erased) {
    Panel(upgrade_text::kEraseFail);
    return UpgradeOutcome::kEraseFailed;
  }

  Panel(upgrade_text::kEraseOk);
  view_.SetStepCaption("Process 2 / 3");
  const bool programmed = flash_.WriteSPI(target, 0, image.size(), image.bytes);
  position();
  if (!programmed) {
    Panel(upgrade_text::kProgramFail);
    return UpgradeOutcome::kProgramFailed;
  }

  Panel(upgrade_text::kProgramOk);
  // Sized to the image, so the comparison below covers exactly the bytes that were programmed.
  std::vector<uint8_t> read_back(image.size());
  view_.SetStepCaption("Process 3 / 3");
  const bool read = flash_.ReadSPI(target, 0, image.size(), read_back);
  position();
  if (!read) return UpgradeOutcome::kVerifyReadFailed;  // the panel keeps ReadSPI's last text
  // Vector inequality compares both the lengths and every byte.
  if (read_back != image.bytes) {
    Panel(upgrade_text::kVerifyFail);
    return UpgradeOutcome::kVerifyMismatch;
  }
  Panel(upgrade_text::kVerifyOk);
  return UpgradeOutcome::kDone;
}

}  // namespace ririzuv
