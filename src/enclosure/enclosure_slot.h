// What discovery records about each enclosure it finds, and the tables one detection run
// writes. Plain copyable data: the monitor adopts a run's tables as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ririzuv {

inline constexpr int kMaxSlots = 4;
inline constexpr int kMaxProbedDrives = 10;
inline constexpr uint32_t kDriveWordIdentified = 0x40;

struct EnclosureSlot {
  uint32_t drive_word = 0;  // bits 0-3: physical drive number; 0x40: identified enclosure
  uint8_t bridge_kind = 0;
  uint8_t flash_type = 0;         // byte 149 of the controller's SPI flash
  bool flash_type_known = false;  // false when the flash could not be read
  bool model_from_controller = false;
  bool ports_swapped = false;
  bool hybrid = false;
  bool rebuild_at_detection = false;  // a member reported state 1: a rebuild runs
  std::string drive_letters;          // volumes on this drive, built for the captions

  int drive() const { return static_cast<int>(drive_word & 0x0F); }
  friend bool operator==(const EnclosureSlot&, const EnclosureSlot&) = default;
};

using IdentificationBlock = std::array<uint8_t, 512>;

// One record of the drive-letter table; on Linux a volume name stands where a letter stood.
struct DriveLetterRecord {
  std::string letter;       // volume name, e.g. "sdb1"
  uint8_t drive_type = 0;   // 3 fixed disk, 0xFF could not be read
  uint8_t disk_number = 0;  // low byte of the physical disk number of the first extent
  uint64_t starting_offset = 0;
  uint64_t extent_length = 0;
  friend bool operator==(const DriveLetterRecord&, const DriveLetterRecord&) = default;
};
inline constexpr size_t kMaxDriveLetterRecords = 20;
inline constexpr size_t kMaxDriveLetters = 24;

// The backup period choices offered by hybrid enclosures: a unit in hours and three values.
// Process-wide: they keep whatever the last hybrid enclosure supplied.
struct SchedulePeriods {
  uint8_t unit_hours = 24;
  std::array<uint8_t, 3> values = {1, 7, 30};
  friend bool operator==(const SchedulePeriods&, const SchedulePeriods&) = default;
};

// "1 day", "7 days", "30 hours", "2 days": hours that are whole days are shown as days.
std::string PeriodCaption(uint32_t unit_hours, uint32_t value);

// The tables one detection run writes ("new" generation).
struct DetectionTables {
  std::array<EnclosureSlot, kMaxSlots> slots{};
  int count = 0;
  std::vector<uint32_t> found_list;  // drive words in the order found
  std::array<IdentificationBlock, kMaxProbedDrives> identification{};
};

}  // namespace ririzuv
