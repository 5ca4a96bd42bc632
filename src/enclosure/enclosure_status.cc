/*
 * Implements the EnclosureStatus accessors as reads and writes of its bytes array through ReadLe
 * and WriteLe, picking each per-disk offset by Disk. Multi-byte numbers are stored least
 * significant byte first. Capacities are written in 6 bytes but read back from only 5, and
 * bad-sector LBAs sit in a 10-entry ring.
 */
#include "enclosure/enclosure_status.h"

#include "enclosure/byte_fields.h"

namespace ririzuv {
namespace {

constexpr size_t ModelOffset(Disk disk) {
  return disk == Disk::kHdd1 ? status_offset::kHdd1Model : status_offset::kHdd2Model;
}
constexpr size_t SerialOffset(Disk disk) {
  return disk == Disk::kHdd1 ? status_offset::kHdd1Serial : status_offset::kHdd2Serial;
}
constexpr size_t CapacityOffset(Disk disk) {
  return disk == Disk::kHdd1 ? status_offset::kHdd1Capacity : status_offset::kHdd2Capacity;
}

}  // namespace

// Both the drive number and the marker must match, so a record marked for drive 2 is not valid for
// drive 3.
bool EnclosureStatus::IsValidFor(uint8_t drive) const {
  return bytes[status_offset::kDriveNumber] == drive &&
         bytes[status_offset::kValidMarker] == kStatusValidMarker;
}

void EnclosureStatus::MarkValid(uint8_t drive) {
  bytes[status_offset::kDriveNumber] = drive;
  bytes[status_offset::kValidMarker] = kStatusValidMarker;
}

// Reads only the low five bytes, so a stored value of 2^40 reads back as 0.
uint64_t EnclosureStatus::configured_capacity() const {
  return ReadLe(std::span(bytes).subspan(status_offset::kConfiguredCapacity),
                status_offset::kCapacityReadWidth);
}

// Writes six bytes; bits above 48 are dropped.
void EnclosureStatus::set_configured_capacity(uint64_t sectors) {
  WriteLe(std::span(bytes).subspan(status_offset::kConfiguredCapacity),
          status_offset::kCapacityWidth, sectors);
}

uint64_t EnclosureStatus::capacity(Disk disk) const {
  return ReadLe(std::span(bytes).subspan(CapacityOffset(disk)), status_offset::kCapacityReadWidth);
}

void EnclosureStatus::set_capacity(Disk disk, uint64_t sectors) {
  WriteLe(std::span(bytes).subspan(CapacityOffset(disk)), status_offset::kCapacityWidth, sectors);
}

// Model and serial spans alias the record's bytes, so writes through the mutable forms change the
// record.
std::span<const uint8_t, status_offset::kModelWidth> EnclosureStatus::model(Disk disk) const {
  return std::span(bytes).subspan(ModelOffset(disk)).first<status_offset::kModelWidth>();
}

std::span<uint8_t, status_offset::kModelWidth> EnclosureStatus::mutable_model(Disk disk) {
  return std::span(bytes).subspan(ModelOffset(disk)).first<status_offset::kModelWidth>();
}

std::span<const uint8_t, status_offset::kSerialWidth> EnclosureStatus::serial(Disk disk) const {
  return std::span(bytes).subspan(SerialOffset(disk)).first<status_offset::kSerialWidth>();
}

std::span<uint8_t, status_offset::kSerialWidth> EnclosureStatus::mutable_serial(Disk disk) {
  return std::span(bytes).subspan(SerialOffset(disk)).first<status_offset::kSerialWidth>();
}

// Stored low byte first, unlike the answer's high-byte-first fan field.
uint16_t EnclosureStatus::fan_speed() const {
  return static_cast<uint16_t>(ReadLe(std::span(bytes).subspan(status_offset::kFanSpeed), 2));
}

void EnclosureStatus::set_fan_speed(uint16_t rpm) {
  WriteLe(std::span(bytes).subspan(status_offset::kFanSpeed), 2, rpm);
}

// Codes 0x32 give HDD1 2 and HDD2 3.
uint8_t EnclosureStatus::link_speed(Disk disk) const {
  const uint8_t codes = link_speeds();
  return disk == Disk::kHdd1 ? (codes & 0x0F) : (codes >> 4);
}

std::span<const uint8_t, status_offset::kBackupScheduleWidth> EnclosureStatus::backup_schedule()
    const {
  return std::span(bytes)
      .subspan(status_offset::kBackupSchedule)
      .first<status_offset::kBackupScheduleWidth>();
}

std::span<uint8_t, status_offset::kBackupScheduleWidth> EnclosureStatus::mutable_backup_schedule() {
  return std::span(bytes)
      .subspan(status_offset::kBackupSchedule)
      .first<status_offset::kBackupScheduleWidth>();
}

// Each entry is 4 bytes from offset 472, so report 13 reads entry 3 at byte 484, and entry 9 ends
// exactly at byte 512.
uint32_t EnclosureStatus::bad_sector_lba(uint32_t report_number) const {
  const size_t entry = report_number % status_offset::kBadSectorRingSize;
  return static_cast<uint32_t>(
      ReadLe(std::span(bytes).subspan(status_offset::kBadSectorLbas + entry * 4), 4));
}

// Report 10 overwrites report 0's entry.
void EnclosureStatus::set_bad_sector_lba(uint32_t report_number, uint32_t lba) {
  const size_t entry = report_number % status_offset::kBadSectorRingSize;
  WriteLe(std::span(bytes).subspan(status_offset::kBadSectorLbas + entry * 4), 4, lba);
}

}  // namespace ririzuv
