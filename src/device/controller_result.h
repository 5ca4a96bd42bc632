// The one-byte result every controller command returns: 0 done, 0xF0..0xFF channel failures,
// anything else the controller's own (normalised) status of a valid reply.
#pragma once

#include <cstdint>

namespace ririzuv {

enum class ControllerResult : uint8_t {
  kDone = 0x00,
  kOpenFailed = 0xF0,
  kReplyReadFailed = 0xF1,
  kNoReply = 0xF2,
  kBadStatus = 0xF4,  // a status byte the product does not know
  kCommandReadFailed = 0xFF,
};

inline constexpr uint8_t ToByte(ControllerResult r) { return static_cast<uint8_t>(r); }
inline constexpr bool Succeeded(ControllerResult r) { return r == ControllerResult::kDone; }

}  // namespace ririzuv
