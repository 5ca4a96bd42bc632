// The reply sectors the emulated controller publishes at LBA 17: signature pair of its bridge
// kind, status byte, and the query answers built from the enclosure's state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "virtual_enclosure/enclosure_state.h"

namespace ririzuv::virtual_enclosure {

using Sector = std::array<uint8_t, 512>;

namespace status {
inline constexpr uint8_t kExecuted = 0x20;
inline constexpr uint8_t kUnknownCommand = 0xC0;
inline constexpr uint8_t kBadParameter = 0xD0;
inline constexpr uint8_t kDeviceError = 0xE0;
}  // namespace status

// Reply sector offsets shared by every answer.
namespace reply_at {
inline constexpr size_t kSignatureA = 0;
inline constexpr size_t kStatus = 48;
inline constexpr size_t kEchoOpcode = 76;
inline constexpr size_t kEchoOperand = 77;
inline constexpr size_t kData = 80;
inline constexpr size_t kSignatureB = 496;
}  // namespace reply_at

struct SignaturePair {
  std::string_view a;
  std::string_view b;
};
// Bridge kind 1 has its own pair; every other kind answers as kind 0.
SignaturePair SignaturesOf(uint8_t bridge_kind);

// Writes the signature pair and the status byte.
void SealReply(Sector& sector, uint8_t bridge_kind, uint8_t status);

// Query 0x10/0x11: firmware revision, hybrid data, product name, configured capacity.
Sector IdentificationReply(const EnclosureState& state, ScenarioTime now);
// Query 0x17: array mode and one record per port; with bad-sector reports also the report block:
// byte 236 the marker 0xB5, 237 the disks (0x04 HDD1, 0x08 HDD2), 238 the count of reports so
// far (up to 255), from 240 a ring of ten 32-bit little-endian LBAs, report k in entry k mod 10.
Sector MemberReply(const EnclosureState& state);
// Query 0x15: rebuild flag, total and done sectors.
Sector ArrayReply(const EnclosureState& state, ScenarioTime now);

}  // namespace ririzuv::virtual_enclosure
