// What the status model reads from an enclosure's 512-byte identification image (the controller's
// identification answer as discovery keeps it): firmware revision, enclosure model, port order,
// product name and capacity, and whether the enclosure reports fan and temperature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ririzuv {

inline constexpr size_t kIdentificationImageSize = 512;
using IdentificationImage = std::span<const uint8_t, kIdentificationImageSize>;

namespace identification_offset {
inline constexpr size_t kFirmwareRevision = 46;  // 8 bytes, ATA byte order
inline constexpr size_t kFirmwareRevisionWidth = 8;
inline constexpr size_t kRawRevision = 88;  // where the controller answers it; discovery copies it
// Bytes 50-51 of 0x50 0x00 or 0x05 0x00: the controller says it is no enclosure.
inline constexpr size_t kNotEnclosureHigh = 50;
inline constexpr size_t kNotEnclosureLow = 51;
inline constexpr size_t kPortOrder = 49;  // bit 0x10 set: HDD1 is the answer's first port record
inline constexpr uint8_t kPortOrderHdd1First = 0x10;
inline constexpr size_t kEnclosureModel = 54;  // 40 bytes, ATA byte order
inline constexpr size_t kEnclosureModelWidth = 40;
inline constexpr size_t kHybridA = 124;  // both 0: the enclosure reports fan and temperature
inline constexpr size_t kHybridB = 125;
inline constexpr size_t kScheduleFlags = 134;  // 0xA0 in the top bits: bits 0-4 are the unit
inline constexpr std::array<size_t, 3> kPeriodValues = {136, 137, 138};
inline constexpr size_t kProductName = 160;      // non-zero first byte: the controller names itself
inline constexpr size_t kProductCapacity = 200;  // 48-bit, least significant byte first
inline constexpr size_t kProductCapacityWidth = 6;
}  // namespace identification_offset

// HDD1's record comes first in the member-status answer (else the ports are swapped).
constexpr bool Hdd1IsFirstPort(IdentificationImage image) {
  return (image[identification_offset::kPortOrder] & identification_offset::kPortOrderHdd1First) !=
         0;
}

// The enclosure reports fan speed, temperature and the backup schedule.
constexpr bool IsHybrid(IdentificationImage image) {
  return image[identification_offset::kHybridA] == 0 && image[identification_offset::kHybridB] == 0;
}

// The controller carries its own product name (and with it the configured capacity).
constexpr bool HasProductName(IdentificationImage image) {
  return image[identification_offset::kProductName] != 0;
}

}  // namespace ririzuv
