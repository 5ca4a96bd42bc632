// How large a controller's SPI flash is. The protocol has no command that says so; the flash
// tells by refusing a unit past its end, or, when the part wraps addresses, by showing its own
// header again at the size.
#pragma once

#include <cstdint>
#include <optional>

#include "device/controller_channel.h"

namespace ririzuv {

inline constexpr uint32_t kSmallestFlash = 0x10000;

// Nothing when the controller does not answer the flash reads at all. Sizes are powers of two
// from 64 KiB to the 8 MiB the unit numbers reach.
std::optional<uint32_t> ProbeFlashSize(ControllerChannel& channel, int drive);

}  // namespace ririzuv
