// Reading, programming and erasing the controller's SPI flash in units (128 bytes for read and
// program, 4096 for erase), one controller command per unit, nine attempts per unit, every failed
// attempt reported on the status bar's message panel.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "device/controller_channel.h"

namespace ririzuv {

inline constexpr uint32_t kFlashRwUnit = 128;
inline constexpr uint32_t kFlashEraseUnit = 4096;
inline constexpr int kFlashAttempts = 9;
inline constexpr int kMessagePanel = 4;
// UpgradeLock's value while no enclosure is held by firmware maintenance.
inline constexpr int kNoUpgradeSlot = 256;

// Which enclosure a flash operation addresses, as the discovery and monitor state sees it now.
struct FlashTarget {
  int enclosure_count = 0;
  int upgrade_lock = kNoUpgradeSlot;  // slot taken by firmware maintenance, 256 = none
  int locked_drive = -1;              // physical drive of the slot in upgrade_lock
  bool probing = false;               // a detection run is probing `probed_drive`
  int probed_drive = -1;
};

class FlashAccess {
 public:
  // `progress` counts finished units; the caller resets it before a run.
  FlashAccess(ControllerChannel& channel, std::atomic<uint32_t>& progress)
      : channel_(channel), progress_(progress) {}

  std::atomic<uint32_t>& progress() { return progress_; }

  // `dest` receives exactly `length` bytes; the final partial unit is read whole internally.
  [[nodiscard]] bool ReadSPI(const FlashTarget& target, uint32_t start, uint32_t length,
                             std::span<uint8_t> dest);
  // The final partial unit is padded with 0xFF, the erased state, so it programs nothing extra.
  [[nodiscard]] bool WriteSPI(const FlashTarget& target, uint32_t start, uint32_t length,
                              std::span<const uint8_t> src);
  [[nodiscard]] bool EraseSPI(const FlashTarget& target, uint32_t start, uint32_t length);

 private:
  bool CheckMaintenanceTarget(const FlashTarget& target);
  DriveHandle OpenOrReport(int drive);

  ControllerChannel& channel_;
  std::atomic<uint32_t>& progress_;
};

// Flash address as shown in messages: upper-case hexadecimal, at least four digits.
std::string FlashAddressText(uint32_t address);

}  // namespace ririzuv
