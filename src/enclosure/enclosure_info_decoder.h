// Applies the enclosure information answer (fan speed, temperature, backup schedule bytes) of an
// enclosure that reports them, and sets the alarm byte when detection first fills a record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "enclosure/controller_answer.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/identification_image.h"

namespace ririzuv {

namespace info_answer {
inline constexpr size_t kTemperature = 127;
inline constexpr size_t kFanHigh = 128;
inline constexpr size_t kFanLow = 129;
inline constexpr size_t kScheduleFlags = 134;  // top three bits 0xA0: schedule bytes are valid
inline constexpr uint8_t kScheduleValidMask = 0xE0;
inline constexpr uint8_t kScheduleValid = 0xA0;
// The answer bytes that become the record's four backup schedule bytes, in order.
inline constexpr std::array<size_t, 4> kScheduleBytes = {131, 132, 133, 135};
}  // namespace info_answer

// Poll, for enclosures with the hybrid flag only (the caller knows the flag): fan speed,
// temperature, and the schedule bytes (zeros when the answer does not mark them valid). The
// alarm byte is left as it is.
void DecodeEnclosureInfo(ControllerAnswer answer, EnclosureStatus& record);

// Detection: `identification` is the same answer as kept by discovery. A hybrid enclosure gets
// alarm byte 0xA0 and the fields above; any other gets 0xFF, zero schedule bytes and keeps its
// fan speed and temperature.
void DecodeEnclosureInfoAtDetection(IdentificationImage identification, EnclosureStatus& record);

}  // namespace ririzuv
