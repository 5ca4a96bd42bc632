// A plausible firmware image for an emulated controller's flash: header with the metadata
// signature, the image GUID, the flash type and the version and product codes that match the
// controller's identification, followed by deterministic code bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "virtual_enclosure/enclosure_state.h"

namespace ririzuv::virtual_enclosure {

namespace flash_at {
inline constexpr size_t kSignature = 128;  // "ZAZE"
inline constexpr size_t kGuid = 132;
inline constexpr size_t kFlashType = 149;
inline constexpr size_t kVersionCode = 156;  // 32-bit big-endian
inline constexpr size_t kProductCode = 160;  // 2 bytes
}  // namespace flash_at

inline constexpr uint32_t kDefaultImageCodeSize = 64 * 1024;

std::vector<uint8_t> BuildDefaultFlashImage(const EnclosureState& state, uint8_t flash_type,
                                            uint32_t size = kDefaultImageCodeSize);

}  // namespace ririzuv::virtual_enclosure
