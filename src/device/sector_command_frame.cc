/*
 * Builds the controller's short and long command frames: preamble, header, command, optional
 * payload, then a big-endian CRC-32. It turns a frame into the LBA sequence that carries it. It
 * also recognises a reply sector by its two signatures, folds the reply's status byte into known
 * values, and builds the FIS for ATA relays.
 */
#include "device/sector_command_frame.h"

#include <zlib.h>

#include <algorithm>

namespace ririzuv {
namespace {

constexpr size_t kPreambleSize = 8;
constexpr size_t kHeaderAt = 8;
constexpr size_t kCommandAt = 12;
constexpr size_t kPayloadAt = 16;

SectorCommandFrame StartFrame(const FrameHeader& header, const std::array<uint8_t, 4>& command) {
  SectorCommandFrame f;
  // Each preamble word is written low byte first, so the four words fill bytes 0 to 7.
  for (size_t i = 0; i < kPreambleWords.size(); ++i) {
    f.bytes[2 * i] = static_cast<uint8_t>(kPreambleWords[i]);
    f.bytes[2 * i + 1] = static_cast<uint8_t>(kPreambleWords[i] >> 8);
  }
  std::copy(header.begin(), header.end(), f.bytes.begin() + kHeaderAt);
  std::copy(command.begin(), command.end(), f.bytes.begin() + kCommandAt);
  return f;
}

void SealFrame(SectorCommandFrame& f) {
  // The CRC covers bytes 0 to 15 of a short frame, stored in 16 to 19, or bytes 0 to 143 of a long
  // frame, stored in 144 to 147.
  const size_t crc_at = f.size() - 4;
  const uint32_t crc = FrameCrc32({f.bytes.data(), crc_at});
  f.bytes[crc_at] = static_cast<uint8_t>(crc >> 24);
  f.bytes[crc_at + 1] = static_cast<uint8_t>(crc >> 16);
  f.bytes[crc_at + 2] = static_cast<uint8_t>(crc >> 8);
  f.bytes[crc_at + 3] = static_cast<uint8_t>(crc);
}

}  // namespace

uint32_t FrameCrc32(std::span<const uint8_t> bytes) {
  // A standard zlib CRC-32, seeded with zlib's own initial value.
  return static_cast<uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

SectorCommandFrame BuildShortFrame(const FrameHeader& header,
                                   const std::array<uint8_t, 4>& command) {
  SectorCommandFrame f = StartFrame(header, command);
  f.long_frame = false;
  SealFrame(f);
  return f;
}

SectorCommandFrame BuildLongFrame(const FrameHeader& header, const std::array<uint8_t, 4>& command,
                                  std::span<const uint8_t, kFramePayloadSize> payload) {
  SectorCommandFrame f = StartFrame(header, command);
  f.long_frame = true;
  std::copy(payload.begin(), payload.end(), f.bytes.begin() + kPayloadAt);
  SealFrame(f);
  return f;
}

std::vector<uint32_t> FrameLbas(const SectorCommandFrame& f) {
  std::vector<uint32_t> lbas;
  lbas.reserve(f.long_frame ? kMaxFrameLbas : 16);
  // The preamble contributes its four word values as LBAs, not its eight bytes. That is why a
  // short frame yields 16 LBAs (4 + 4 + 4 + 4) and a long one 144.
  for (uint16_t word : kPreambleWords) lbas.push_back(word);
  auto add = [&](size_t from, size_t count, uint32_t base) {
    // A byte below 256 keeps each part inside its own 256-wide range: header byte 0xEF is read at
    // 256 + 239 = 495.
    for (size_t i = 0; i < count; ++i) lbas.push_back(base + f.bytes[from + i]);
  };
  add(kHeaderAt, 4, kHeaderLbaBase);
  add(kCommandAt, 4, kCommandLbaBase);
  if (f.long_frame) add(kPayloadAt, kFramePayloadSize, kPayloadLbaBase);
  add(f.size() - 4, 4, kCrcLbaBase);
  return lbas;
}

std::optional<uint8_t> BridgeKindOfReply(std::span<const uint8_t, reply::kSize> sector) {
  auto matches = [&](size_t at, std::string_view text) {
    return std::equal(text.begin(), text.end(), sector.begin() + at,
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
  };
  for (const auto& sig : kBridgeSignatures) {
    // Both 16-character signatures must match; the first table entry that matches gives the kind.
    if (matches(reply::kSignatureA, sig.a) && matches(reply::kSignatureB, sig.b)) return sig.kind;
  }
  return std::nullopt;
}

uint8_t NormalizeControllerStatus(uint8_t raw) {
  switch (raw) {
    case 0x00:
    case 0x10:
    case 0x20:
    case 0xC0:
    case 0xD0:
    case 0xE0:
    case 0xF0:
    case 0xFF:
      return raw;
    default:
      // Any value outside the list becomes 0xF4: 0x20 passes unchanged, 0x37 becomes 0xF4.
      return 0xF4;
  }
}

std::array<uint8_t, 20> BuildAtaFis(uint8_t ata) {
  constexpr uint8_t kIdentify = 0xEC;
  constexpr uint8_t kSmart = 0xB0;
  std::array<uint8_t, 20> fis{};
  fis[0] = 0x27;
  fis[1] = 0x80;
  // Only 0xEC is sent as its own command with a zero sub-command; every other value becomes the
  // sub-command of SMART.
  fis[2] = ata == kIdentify ? kIdentify : kSmart;
  fis[3] = ata == kIdentify ? 0x00 : ata;
  fis[4] = 0x01;
  fis[5] = 0x4F;
  fis[6] = 0xC2;
  fis[7] = 0xE0;
  fis[12] = 0x01;
  return fis;
}

}  // namespace ririzuv
