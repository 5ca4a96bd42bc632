// The 80-byte SCSI pass-through direct request: a 44-byte request, a 4-byte filler and a 32-byte
// sense area, the layout a storage driver of the other desktop platform takes. Built here, beside
// the other backends, so that backend can be added without touching the layers above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/scsi_command.h"

namespace ririzuv {

inline constexpr size_t kPassThroughRequestSize = 80;

// Byte offsets of the request, little-endian fields.
namespace pass_through {
inline constexpr size_t kLength = 0;
inline constexpr size_t kScsiStatus = 2;
inline constexpr size_t kPathId = 3;
inline constexpr size_t kTargetId = 4;
inline constexpr size_t kLun = 5;
inline constexpr size_t kCdbLength = 6;
inline constexpr size_t kSenseInfoLength = 7;
inline constexpr size_t kDataIn = 8;
inline constexpr size_t kDataTransferLength = 12;
inline constexpr size_t kTimeOutValue = 16;
inline constexpr size_t kDataBuffer = 20;
inline constexpr size_t kSenseInfoOffset = 24;
inline constexpr size_t kCdb = 28;
inline constexpr size_t kSenseArea = 48;
}  // namespace pass_through

// Zero-filled, then every field set as the driver expects; `data_buffer` is the 32-bit address
// of the caller's buffer (no copy is made by the driver).
std::array<uint8_t, kPassThroughRequestSize> BuildPassThroughRequest(const ScsiCommand& command,
                                                                     uint32_t data_buffer);

}  // namespace ririzuv
