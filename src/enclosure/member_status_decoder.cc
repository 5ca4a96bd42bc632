/*
 * Writes the member-status answer into an EnclosureStatus, either for a routine poll or for the
 * first fill at detection. Both paths share Apply and differ only in which disks get their
 * identity copied and whether identities not copied are blanked. Each disk's port record is found
 * through the identification image's port-order bit.
 */
#include "enclosure/member_status_decoder.h"

#include <algorithm>
#include <span>

#include "enclosure/byte_fields.h"

namespace ririzuv {
namespace {

enum class Occasion { kPoll, kDetection };

size_t PortRecordOffset(Disk disk, IdentificationImage identification) {
  // An equality of two booleans: with the order bit set HDD1 takes the record at 84; with it clear
  // HDD2 does, and HDD1 reads from 160.
  const bool first = (disk == Disk::kHdd1) == Hdd1IsFirstPort(identification);
  return first ? member_answer::kFirstPortRecord : member_answer::kSecondPortRecord;
}

void CopyIdentity(std::span<const uint8_t> port_record, Disk disk, EnclosureStatus& record) {
  const auto model = port_record.subspan(member_answer::kModel, status_offset::kModelWidth);
  std::ranges::copy(model, record.mutable_model(disk).begin());
  const auto serial = port_record.subspan(member_answer::kSerial, status_offset::kSerialWidth);
  std::ranges::copy(serial, record.mutable_serial(disk).begin());
  record.set_capacity(
      disk, ReadBe(port_record.subspan(member_answer::kCapacity), member_answer::kCapacityWidth));
}

void BlankIdentity(Disk disk, EnclosureStatus& record) {
  std::ranges::fill(record.mutable_model(disk), ' ');
  std::ranges::fill(record.mutable_serial(disk), ' ');
  record.set_capacity(disk, 0);
}

uint8_t Apply(ControllerAnswer answer, IdentificationImage identification, Occasion occasion,
              bool record_was_valid, EnclosureStatus& record) {
  record.set_mode_code(ModeCodeFromAnswer(answer[member_answer::kMode]));
  uint8_t member_flags = 0;
  uint8_t activity = 0;
  for (Disk disk : kDisks) {
    const auto port_record = std::span(answer).subspan(PortRecordOffset(disk, identification));
    const uint8_t code = port_record[member_answer::kPortCode];
    const DiskState state = DiskStateFromPortCode(code);
    record.set_port_code(disk, code);
    member_flags |= MemberFlag(disk, state);
    // Only the rebuilding port code sets an activity bit here; set_activity_flags below replaces
    // the whole byte, so scan-report bits are gone until DecodeScanReport runs again.
    if (code == kPortCodeRebuilding) activity |= RebuildingFlag(disk);

    // An inserted disk is not yet part of the array; detection does not take its identity.
    const bool copy = occasion == Occasion::kPoll
                          ? state != DiskState::kAbsent
                          : state == DiskState::kPresent || state == DiskState::kFailed;
    if (copy) {
      CopyIdentity(port_record, disk, record);
    } else if (occasion == Occasion::kDetection && !record_was_valid) {
      BlankIdentity(disk, record);
    }
  }
  record.set_member_flags(member_flags);
  record.set_activity_flags(activity);
  return activity;
}

}  // namespace

uint8_t DecodeMemberStatus(ControllerAnswer answer, IdentificationImage identification,
                           EnclosureStatus& record) {
  // The poll never blanks, so the validity argument has no effect here.
  return Apply(answer, identification, Occasion::kPoll, true, record);
}

uint8_t DecodeMemberStatusAtDetection(ControllerAnswer answer, IdentificationImage identification,
                                      uint8_t drive_number, EnclosureStatus& record) {
  // Read before Apply because MarkValid runs afterwards; read after it, the value would always be
  // true and nothing would be blanked.
  const bool was_valid = record.IsValidFor(drive_number);
  const uint8_t activity = Apply(answer, identification, Occasion::kDetection, was_valid, record);
  record.MarkValid(drive_number);
  return activity;
}

}  // namespace ririzuv
