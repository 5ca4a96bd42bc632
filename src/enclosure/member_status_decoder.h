// Applies the member-status answer (mode, per-port disk state and identity) to an EnclosureStatus,
// as the poll does and as detection does on the first fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enclosure/controller_answer.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/identification_image.h"

namespace ririzuv {

namespace member_answer {
inline constexpr size_t kMode = 80;
inline constexpr size_t kFirstPortRecord = 84;
inline constexpr size_t kSecondPortRecord = 160;
// Within a port record.
inline constexpr size_t kPortCode = 0;
inline constexpr size_t kModel = 4;      // 40 bytes
inline constexpr size_t kSerial = 44;    // 20 bytes
inline constexpr size_t kCapacity = 70;  // 48-bit, most significant byte first
inline constexpr size_t kCapacityWidth = 6;
}  // namespace member_answer

// The record's mode code for the answer's mode byte: 0 JBOD, 1 striping, 2 mirroring, above that
// bypass. (The answer has no value for NRAID.)
constexpr uint8_t ModeCodeFromAnswer(uint8_t mode_byte) {
  switch (mode_byte) {
    case 0:
      return mode_code::kJbod;
    case 1:
      return mode_code::kStriping;
    case 2:
      return mode_code::kMirroring;
    default:
      return mode_code::kBypass;
  }
}

// Poll: writes mode, port codes, member flags and activity bits 0/1 (the other activity bits
// become 0); copies model, serial and capacity of every disk that is not absent, so an absent
// disk keeps the identity it last reported. Returns the activity bits 0/1 (non-zero: a rebuild
// runs).
[[nodiscard]] uint8_t DecodeMemberStatus(ControllerAnswer answer,
                                         IdentificationImage identification,
                                         EnclosureStatus& record);

// Detection's first fill: as above, but identity is copied only for present and too-small disks;
// when the record did not belong to `drive_number` before, the other disks get a blank identity
// (model and serial spaces, capacity 0) instead of stale data. Marks the record valid for
// `drive_number`. Returns the activity bits 0/1.
[[nodiscard]] uint8_t DecodeMemberStatusAtDetection(ControllerAnswer answer,
                                                    IdentificationImage identification,
                                                    uint8_t drive_number, EnclosureStatus& record);

}  // namespace ririzuv
