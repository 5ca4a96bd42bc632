// The controller's command frame and its encoding into single-sector read addresses: each byte
// of the frame becomes one READ(10) whose LBA carries it, and the controller answers in sector 17.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ririzuv {

inline constexpr size_t kShortFrameSize = 20;
inline constexpr size_t kLongFrameSize = 148;
inline constexpr size_t kFramePayloadSize = 128;
inline constexpr size_t kMaxFrameLbas = 144;

inline constexpr uint32_t kReplyLba = 17;
inline constexpr uint32_t kSeparatorLba = 0x5FFF;

// LBA bases of the frame parts: an element of value v is read at base + v.
inline constexpr uint32_t kHeaderLbaBase = 256;
inline constexpr uint32_t kCommandLbaBase = 512;
inline constexpr uint32_t kPayloadLbaBase = 768;
inline constexpr uint32_t kCrcLbaBase = 1024;
inline constexpr std::array<uint16_t, 4> kPreambleWords = {0x0043, 0x0071, 0x00A7, 0x00DF};

// Frame headers of the command classes.
using FrameHeader = std::array<uint8_t, 4>;
inline constexpr FrameHeader kShortQueryHeader = {0x00, 0x04, 0xEF, 0xFF};
inline constexpr FrameHeader kShortActionHeader = {0x00, 0x05, 0xEF, 0xFF};
inline constexpr FrameHeader kLongHeader = {0x01, 0x05, 0xEF, 0xFF};

struct SectorCommandFrame {
  std::array<uint8_t, kLongFrameSize> bytes{};
  bool long_frame = false;

  size_t size() const { return long_frame ? kLongFrameSize : kShortFrameSize; }
  std::span<const uint8_t> view() const { return {bytes.data(), size()}; }
};

// Preamble, header, command, (payload), then the CRC-32 of all preceding bytes, big-endian.
SectorCommandFrame BuildShortFrame(const FrameHeader& header,
                                   const std::array<uint8_t, 4>& command);
SectorCommandFrame BuildLongFrame(const FrameHeader& header, const std::array<uint8_t, 4>& command,
                                  std::span<const uint8_t, kFramePayloadSize> payload);

// The LBA of every element of the frame in order: 16 for a short frame, 144 for a long one.
std::vector<uint32_t> FrameLbas(const SectorCommandFrame& frame);

uint32_t FrameCrc32(std::span<const uint8_t> bytes);

// The 512-byte reply sector read from LBA 17.
namespace reply {
inline constexpr size_t kSize = 512;
inline constexpr size_t kSignatureA = 0;
inline constexpr size_t kStatus = 48;
inline constexpr size_t kEchoOpcode = 76;
inline constexpr size_t kEchoOperand = 77;
inline constexpr size_t kData = 80;
inline constexpr size_t kDataSize = 128;
inline constexpr size_t kSignatureB = 496;
inline constexpr size_t kSignatureSize = 16;
}  // namespace reply

using ReplySector = std::array<uint8_t, reply::kSize>;

struct BridgeSignature {
  uint8_t kind;
  std::string_view a;
  std::string_view b;
};
inline constexpr std::array<BridgeSignature, 2> kBridgeSignatures = {{
    {0, "__DORVELT6182A__", "__SATA6GRAID01__"},
    {1, "__ZIZEREV2109A__", "_PORTMULTIPLIER_"},
}};

// The bridge kind whose signature pair the sector carries; nothing when it is not a reply.
std::optional<uint8_t> BridgeKindOfReply(std::span<const uint8_t, reply::kSize> sector);

// Status byte 48 as the product understands it: known values pass, anything else is 0xF4.
uint8_t NormalizeControllerStatus(uint8_t raw);
inline constexpr uint8_t kStatusExecuted = 0x20;

// The Serial ATA Register Host-to-Device FIS carried by the ATA relay: IDENTIFY DEVICE when
// `ata` is 0xEC, otherwise SMART with `ata` as the sub-command.
std::array<uint8_t, 20> BuildAtaFis(uint8_t ata);

}  // namespace ririzuv
