// The firmware upgrade of one enclosure: take it for maintenance, check that the image's flash
// type matches and that the image fits the flash, then erase, program and verify, with the
// progress display and the exact texts at every way out. The busy flag, the lock and the
// progress counter are the process-wide ones the monitor and discovery look at.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "device/controller_channel.h"
#include "device/flash_access.h"
#include "enclosure/enclosure_slot.h"
#include "firmware/firmware_image.h"
#include "firmware/upgrade_page_view.h"

namespace ririzuv {

// The shared flags firmware maintenance writes. They belong to the monitor; maintenance only
// borrows them.
struct MaintenanceFlags {
  std::atomic<uint8_t>& MaintenanceBusy;
  std::atomic<int>& UpgradeLock;
  std::atomic<uint32_t>& ProgressCounter;
};

// The enclosure chosen on the upgrade page, as the last detection found it.
struct UpgradeDevice {
  int slot = 0;
  int enclosure_count = 0;
  EnclosureSlot enclosure;
};

enum class UpgradeOutcome {
  kBusy,  // another maintenance run holds the flags: nothing done
  kNoImage,
  kNoDevice,
  kWrongFlashType,
  kFlashUnknown,  // the flash did not answer the size probe
  kTooLarge,
  kEraseFailed,
  kProgramFailed,
  kVerifyReadFailed,
  kVerifyMismatch,
  kDone,
};

namespace upgrade_text {
inline constexpr char kBusy[] = "Firmware is upgrading, please wait a moment.";
inline constexpr char kNoImage[] = "Please Load Firmware File First ";
inline constexpr char kEraseFail[] = "SPI Erase Fail.";
inline constexpr char kEraseOk[] = "SPI Erase OK";
inline constexpr char kProgramFail[] = "SPI Program Fail.";
inline constexpr char kProgramOk[] = "SPI Program OK";
inline constexpr char kVerifyOk[] = "SPI Verify OK";
inline constexpr char kVerifyFail[] = "SPI Verify fail !!!";
inline constexpr char kFlashUnknown[] = "Cannot tell the size of this device's flash.";
inline constexpr char kSuccess[] =
    "Firmware Upgrade 3/3 completed!\n"
    "\nPlease power off this device or the system,"
    "\nand power on it to enable the new firmware!";
}  // namespace upgrade_text

// "SPI = 01, BIN = 02": the controller's flash type and the image's.
std::string FlashTypeText(uint8_t spi, uint8_t bin);
bool CheckFlashType(const EnclosureSlot& slot, const FirmwareImage& image);
std::string TooLargeText(uint32_t image_size, uint32_t flash_size);

class FirmwareUpgrade {
 public:
  FirmwareUpgrade(ControllerChannel& channel, FlashAccess& flash, UpgradePageView& view,
                  MaintenanceFlags flags);

  bool MaintenanceBusy() const { return flags_.MaintenanceBusy.load() != 0; }
  void BeginMaintenance();
  void EndMaintenance();

  UpgradeOutcome UpgradeFirmware(const FirmwareImage& image, const UpgradeDevice& device);

 private:
  UpgradeOutcome Run(const FirmwareImage& image, const UpgradeDevice& device, uint32_t range,
                     uint32_t flash_size);
  void Panel(const std::string& text);
  void Box(const std::string& text);

  ControllerChannel& channel_;
  FlashAccess& flash_;
  UiPort& ui_;
  UpgradePageView& view_;
  MaintenanceFlags flags_;
};

}  // namespace ririzuv
