/*
 * Reads, programs and erases the controller's SPI flash on the drive a FlashTarget names, one unit
 * at a time. ReadSPI, WriteSPI and EraseSPI each hold the channel's exchange lock for the whole
 * run and open the drive once through OpenOrReport. They then hand RunUnits a per-unit command.
 * RunUnits retries each unit, reports each failed attempt, stops at the first unit that fails
 * every attempt and counts finished units in the shared progress counter.
 */
#include "device/flash_access.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "device/transport.h"

namespace ririzuv {
namespace {

// Text for a unit's failures: one line per failed attempt while retrying, and a final line when
// the unit gives up.
struct UnitMessages {
  const char* attempt_prefix;  // followed by n, " times, Address = ", A
  const char* final_prefix;    // followed by A
};
constexpr UnitMessages kReadMessages = {"ReadSPI fail ", "ReadSPI fail, Address = "};
// No blank between "fail" and the count here: users' scripts and eyes know it this way.
constexpr UnitMessages kWriteMessages = {"WriteSPI fail", "WriteSPI fail, Address = "};
constexpr UnitMessages kEraseMessages = {"EraseSPI fail ", "EraseSPI fail, Address = "};

}  // namespace

// Pads to four digits but never truncates: 0x80 gives "0080" and 0x12345 gives "12345"; 16 bytes
// fit any 32-bit value.
std::string FlashAddressText(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", address);
  return text;
}

// A negative drive is never opened, so the default handle stays invalid and the same "Invalid
// Drive" message is shown as for a failed open.
DriveHandle FlashAccess::OpenOrReport(int drive) {
  DriveHandle handle;
  if (drive >= 0) handle = OpenDriveHandle(channel_.io(), static_cast<unsigned>(drive));
  if (!handle.valid()) channel_.ui().ShowMessage("Invalid Drive", "", MessageIcon::kNone);
  return handle;
}

bool FlashAccess::CheckMaintenanceTarget(const FlashTarget& target) {
  UiPort& ui = channel_.ui();
  if (target.enclosure_count == 0) {
    ui.SetStatusPanel(kMessagePanel, "Device not found!!!");
    ui.ShowMessage("No Device found !", "Message", MessageIcon::kNone);
    return false;
  }
  // Written so that kNoUpgradeSlot (256) fails: with two enclosures, a lock of 1 passes and a lock
  // of 256 does not.
  if (!(target.upgrade_lock < target.enclosure_count)) {
    ui.SetStatusPanel(kMessagePanel, "No Upgrade Mode!!!");
    ui.ShowMessage("No Upgrade Mode !", "Message", MessageIcon::kNone);
    return false;
  }
  return true;
}

namespace {

// Walks [0, length) in units; `command` runs one unit at (address, offset).
bool RunUnits(ControllerChannel& channel, std::atomic<uint32_t>& progress, uint32_t start,
              uint32_t length, uint32_t unit, const UnitMessages& messages,
              const std::function<ControllerResult(uint32_t address, uint32_t offset)>& command) {
  UiPort& ui = channel.ui();
  uint32_t address = start;
  // Address and offset move together, so address is always start + offset. Length 300 with unit
  // 128 runs offsets 0, 128 and 256; length 0 runs nothing and returns true.
  for (uint32_t offset = 0; offset < length; offset += unit, address += unit) {
    int attempts_left = kFlashAttempts;
    ControllerResult result;
    do {
      // Events are handled before each attempt, so the window stays responsive across up to nine
      // tries per unit.
      ui.ProcessPendingEvents();
      result = command(address, offset);
      --attempts_left;
      if (result != ControllerResult::kDone) {
        // The count is the attempt just made: the third failure of a read at 0x100 shows "ReadSPI
        // fail 3 times, Address = 0100".
        ui.SetStatusPanel(kMessagePanel, std::string(messages.attempt_prefix) +
                                             std::to_string(kFlashAttempts - attempts_left) +
                                             " times, Address = " + FlashAddressText(address));
      }
    } while (result != ControllerResult::kDone && attempts_left > 0);
    if (result != ControllerResult::kDone) {
      ui.SetStatusPanel(kMessagePanel, messages.final_prefix + FlashAddressText(address));
      return false;
    }
    // Only finished units are counted, so after a failure progress shows how far the run got.
    ++progress;
  }
  return true;
}

}  // namespace

bool FlashAccess::ReadSPI(const FlashTarget& target, uint32_t start, uint32_t length,
                          std::span<uint8_t> dest) {
  if (dest.size() < length) return false;
  // The lock is declared before the handle, so the drive is closed before the lock is released.
  auto lock = channel_.LockExchange();
  const DriveHandle handle =
      OpenOrReport(target.probing ? target.probed_drive : target.locked_drive);
  if (!handle.valid()) return false;
  std::array<uint8_t, kFlashRwUnit> chunk{};
  return RunUnits(channel_, progress_, start, length, kFlashRwUnit, kReadMessages,
                  [&](uint32_t address, uint32_t offset) {
                    const ControllerResult r = channel_.ReadFlashChunk(handle, address, chunk);
                    if (r == ControllerResult::kDone) {
                      // Only the part of the unit that lies inside length is copied: for length
                      // 300, the last unit copies 44 bytes.
                      const uint32_t n = std::min<uint32_t>(kFlashRwUnit, length - offset);
                      std::copy_n(chunk.begin(), n, dest.begin() + offset);
                    }
                    return r;
                  });
}

bool FlashAccess::WriteSPI(const FlashTarget& target, uint32_t start, uint32_t length,
                           std::span<const uint8_t> src) {
  // Unlike a read, programming and erasing need a device in upgrade mode, and this is checked
  // before the drive is opened.
  if (!CheckMaintenanceTarget(target)) return false;
  if (src.size() < length) return false;
  auto lock = channel_.LockExchange();
  const DriveHandle handle = OpenOrReport(target.locked_drive);
  if (!handle.valid()) return false;
  return RunUnits(channel_, progress_, start, length, kFlashRwUnit, kWriteMessages,
                  [&](uint32_t address, uint32_t offset) {
                    std::array<uint8_t, kFlashRwUnit> chunk;
                    // With length 300, the last unit carries 44 source bytes followed by 84 bytes
                    // of 0xFF.
                    chunk.fill(0xFF);
                    const uint32_t n = std::min<uint32_t>(kFlashRwUnit, length - offset);
                    std::copy_n(src.begin() + offset, n, chunk.begin());
                    return channel_.WriteFlashChunk(handle, address, chunk);
                  });
}

bool FlashAccess::EraseSPI(const FlashTarget& target, uint32_t start, uint32_t length) {
  if (!CheckMaintenanceTarget(target)) return false;
  auto lock = channel_.LockExchange();
  const DriveHandle handle = OpenOrReport(target.locked_drive);
  if (!handle.valid()) return false;
  // Whole blocks are erased: length 5000 erases the blocks at start and at start + 4096.
  return RunUnits(
      channel_, progress_, start, length, kFlashEraseUnit, kEraseMessages,
      [&](uint32_t address, uint32_t) { return channel_.EraseFlashBlock(handle, address); });
}

}  // namespace ririzuv
