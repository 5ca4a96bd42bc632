// EnclosureStatus: the decoded state of one two-disk enclosure as a fixed 512-byte record (mode,
// member disks, capacities, progress, fan, temperature, alarm), with its byte layout and accessors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ririzuv {

inline constexpr size_t kEnclosureStatusSize = 512;

// Byte offsets and widths of the record. Bytes not named here carry nothing and stay 0. Numbers
// are stored least significant byte first; texts are kept as the controller sends them (ATA byte
// order, each byte pair swapped).
namespace status_offset {
inline constexpr size_t kDriveNumber = 0;
inline constexpr size_t kValidMarker = 1;
inline constexpr size_t kHdd1PortCode = 30;
inline constexpr size_t kHdd2PortCode = 31;
inline constexpr size_t kModeCode = 57;
inline constexpr size_t kHdd1Serial = 58;
inline constexpr size_t kHdd2Serial = 78;
inline constexpr size_t kSerialWidth = 20;
inline constexpr size_t kConfiguredCapacity = 98;
inline constexpr size_t kCapacityWidth = 6;
// Only this many bytes of a stored capacity count when it becomes a number or a text.
inline constexpr size_t kCapacityReadWidth = 5;
inline constexpr size_t kMemberFlags = 104;
inline constexpr size_t kActivityFlags = 105;
inline constexpr size_t kProgress = 106;
inline constexpr size_t kExtendedKind = 108;
inline constexpr size_t kBackupSchedule = 190;
inline constexpr size_t kBackupScheduleWidth = 4;
inline constexpr size_t kHdd1Model = 256;
inline constexpr size_t kModelWidth = 40;
inline constexpr size_t kHdd1Capacity = 296;
inline constexpr size_t kHdd2Model = 302;
inline constexpr size_t kHdd2Capacity = 342;
inline constexpr size_t kAlarm = 348;
inline constexpr size_t kFanSpeed = 349;  // unsigned 16-bit, RPM
inline constexpr size_t kTemperature = 351;
inline constexpr size_t kLinkSpeeds = 357;  // low nibble HDD1, high nibble HDD2
inline constexpr size_t kBadSectorCount = 471;
inline constexpr size_t kBadSectorLbas = 472;  // ring of unsigned 32-bit LBAs
inline constexpr size_t kBadSectorRingSize = 10;
}  // namespace status_offset

// Written at byte 1 once detection has filled the record for its drive.
inline constexpr uint8_t kStatusValidMarker = 0xA0;

namespace mode_code {
inline constexpr uint8_t kStriping = 0;
inline constexpr uint8_t kMirroring = 1;
inline constexpr uint8_t kNraid = 2;
inline constexpr uint8_t kJbod = 3;
inline constexpr uint8_t kBypass = 0x3F;
}  // namespace mode_code

enum class Disk : uint8_t { kHdd1 = 0, kHdd2 = 1 };
inline constexpr std::array<Disk, 2> kDisks = {Disk::kHdd1, Disk::kHdd2};

// Member flags: one-hot state per disk, HDD1 in the low nibble and HDD2 in the high one.
namespace member_flag {
inline constexpr uint8_t kHdd1Inserted = 0x01;  // a new disk, not yet part of the array
inline constexpr uint8_t kHdd1Present = 0x02;
inline constexpr uint8_t kHdd1Absent = 0x04;
inline constexpr uint8_t kHdd1TooSmall = 0x08;  // failed: capacity too small
inline constexpr uint8_t kHdd2Inserted = 0x10;
inline constexpr uint8_t kHdd2Present = 0x20;
inline constexpr uint8_t kHdd2Absent = 0x40;
inline constexpr uint8_t kHdd2TooSmall = 0x80;
inline constexpr uint8_t kBothPresent = kHdd1Present | kHdd2Present;
}  // namespace member_flag

// A disk's state as the member flags tell it; kNone when none of its bits is set (a record that
// was never filled).
enum class DiskState : uint8_t { kNone, kInserted, kPresent, kAbsent, kFailed };

// The flag bit that marks `disk` in `state` (0 for kNone).
constexpr uint8_t MemberFlag(Disk disk, DiskState state) {
  uint8_t low = 0;
  switch (state) {
    case DiskState::kNone:
      return 0;
    case DiskState::kInserted:
      low = member_flag::kHdd1Inserted;
      break;
    case DiskState::kPresent:
      low = member_flag::kHdd1Present;
      break;
    case DiskState::kAbsent:
      low = member_flag::kHdd1Absent;
      break;
    case DiskState::kFailed:
      low = member_flag::kHdd1TooSmall;
      break;
  }
  return disk == Disk::kHdd1 ? low : static_cast<uint8_t>(low << 4);
}

// The state of `disk` in a member flags byte. The flags are one-hot; should several bits be set,
// the order the status page tests them in decides: absent, present, failed, inserted.
constexpr DiskState DiskStateOf(uint8_t member_flags, Disk disk) {
  const uint8_t bits = disk == Disk::kHdd1 ? (member_flags & 0x0F) : (member_flags >> 4);
  if (bits & member_flag::kHdd1Absent) return DiskState::kAbsent;
  if (bits & member_flag::kHdd1Present) return DiskState::kPresent;
  if (bits & member_flag::kHdd1TooSmall) return DiskState::kFailed;
  if (bits & member_flag::kHdd1Inserted) return DiskState::kInserted;
  return DiskState::kNone;
}

// The controller's raw port code of a member disk, as a state: 0 and 1 present (1 = being
// rebuilt), 6 a newly inserted disk, 9 failed for too small a capacity, anything else absent.
constexpr DiskState DiskStateFromPortCode(uint8_t port_code) {
  switch (port_code) {
    case 0:
    case 1:
      return DiskState::kPresent;
    case 6:
      return DiskState::kInserted;
    case 9:
      return DiskState::kFailed;
    default:
      return DiskState::kAbsent;
  }
}
inline constexpr uint8_t kPortCodeRebuilding = 1;

namespace activity_flag {
inline constexpr uint8_t kHdd1Rebuilding = 0x01;
inline constexpr uint8_t kHdd2Rebuilding = 0x02;
inline constexpr uint8_t kRunningMask = kHdd1Rebuilding | kHdd2Rebuilding;
inline constexpr uint8_t kHdd1BadSectors = 0x04;
inline constexpr uint8_t kHdd2BadSectors = 0x08;
inline constexpr uint8_t kMatchedSsd = 0x10;
// With bit 0 or 1: the activity is a scan. For a failed disk: the capacity is too small (rather
// than an unmatched SSD).
inline constexpr uint8_t kScanOrTooSmall = 0x80;
}  // namespace activity_flag

constexpr uint8_t RebuildingFlag(Disk disk) {
  return disk == Disk::kHdd1 ? activity_flag::kHdd1Rebuilding : activity_flag::kHdd2Rebuilding;
}

namespace alarm_byte {
// High nibble 0xA: the enclosure reports fan and temperature.
inline constexpr uint8_t kReportsFanMask = 0xF0;
inline constexpr uint8_t kReportsFan = 0xA0;  // also the value with no alarm
inline constexpr uint8_t kNoFanReport = 0xFF;
inline constexpr uint8_t kFanFail = 0x01;
inline constexpr uint8_t kOverHeat = 0x04;
inline constexpr uint8_t kHidePanel = 0xAA;  // hides the fan and temperature panel
}  // namespace alarm_byte

// Extended kind value saying the alarm byte carries alarms.
inline constexpr uint8_t kExtendedKindAlarms = 0x11;

struct EnclosureStatus {
  std::array<uint8_t, kEnclosureStatusSize> bytes{};

  std::span<const uint8_t, kEnclosureStatusSize> view() const { return bytes; }

  uint8_t drive_number() const { return bytes[status_offset::kDriveNumber]; }
  // The record was filled by a detection of `drive` (a refresh rather than a first fill).
  bool IsValidFor(uint8_t drive) const;
  // Writes the drive number and the valid marker.
  void MarkValid(uint8_t drive);

  uint8_t mode_code() const { return bytes[status_offset::kModeCode]; }
  void set_mode_code(uint8_t code) { bytes[status_offset::kModeCode] = code; }

  uint8_t port_code(Disk disk) const { return bytes[PortCodeOffset(disk)]; }
  void set_port_code(Disk disk, uint8_t code) { bytes[PortCodeOffset(disk)] = code; }

  uint8_t member_flags() const { return bytes[status_offset::kMemberFlags]; }
  void set_member_flags(uint8_t flags) { bytes[status_offset::kMemberFlags] = flags; }
  DiskState disk_state(Disk disk) const { return DiskStateOf(member_flags(), disk); }

  uint8_t activity_flags() const { return bytes[status_offset::kActivityFlags]; }
  void set_activity_flags(uint8_t flags) { bytes[status_offset::kActivityFlags] = flags; }

  uint8_t progress() const { return bytes[status_offset::kProgress]; }
  void set_progress(uint8_t percent) { bytes[status_offset::kProgress] = percent; }

  uint8_t extended_kind() const { return bytes[status_offset::kExtendedKind]; }
  void set_extended_kind(uint8_t kind) { bytes[status_offset::kExtendedKind] = kind; }

  // Capacities in 512-byte sectors: read as 40-bit numbers, written as 48-bit ones.
  uint64_t configured_capacity() const;
  void set_configured_capacity(uint64_t sectors);
  uint64_t capacity(Disk disk) const;
  void set_capacity(Disk disk, uint64_t sectors);

  // Texts in ATA byte order; turn them into display text with DiskText.
  std::span<const uint8_t, status_offset::kModelWidth> model(Disk disk) const;
  std::span<uint8_t, status_offset::kModelWidth> mutable_model(Disk disk);
  std::span<const uint8_t, status_offset::kSerialWidth> serial(Disk disk) const;
  std::span<uint8_t, status_offset::kSerialWidth> mutable_serial(Disk disk);

  uint8_t alarm() const { return bytes[status_offset::kAlarm]; }
  void set_alarm(uint8_t value) { bytes[status_offset::kAlarm] = value; }

  uint16_t fan_speed() const;
  void set_fan_speed(uint16_t rpm);

  uint8_t temperature() const { return bytes[status_offset::kTemperature]; }
  void set_temperature(uint8_t value) { bytes[status_offset::kTemperature] = value; }

  uint8_t link_speeds() const { return bytes[status_offset::kLinkSpeeds]; }
  void set_link_speeds(uint8_t codes) { bytes[status_offset::kLinkSpeeds] = codes; }
  // The disk's 4-bit link speed code (see LinkSpeedText).
  uint8_t link_speed(Disk disk) const;

  std::span<const uint8_t, status_offset::kBackupScheduleWidth> backup_schedule() const;
  std::span<uint8_t, status_offset::kBackupScheduleWidth> mutable_backup_schedule();

  uint8_t bad_sector_count() const { return bytes[status_offset::kBadSectorCount]; }
  void set_bad_sector_count(uint8_t count) { bytes[status_offset::kBadSectorCount] = count; }
  // Report number k (from 0) lives in ring entry k mod 10.
  uint32_t bad_sector_lba(uint32_t report_number) const;
  void set_bad_sector_lba(uint32_t report_number, uint32_t lba);

  friend bool operator==(const EnclosureStatus&, const EnclosureStatus&) = default;

 private:
  static constexpr size_t PortCodeOffset(Disk disk) {
    return disk == Disk::kHdd1 ? status_offset::kHdd1PortCode : status_offset::kHdd2PortCode;
  }
};

// One record per physical drive number 0..9.
inline constexpr size_t kMaxDriveNumbers = 10;
using EnclosureStatusTable = std::array<EnclosureStatus, kMaxDriveNumbers>;

}  // namespace ririzuv
