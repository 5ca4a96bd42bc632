// The three SCSI commands the product sends, as CDB, direction, transfer length and time-out.
// Every backend (SG_IO, the 80-byte pass-through request, the virtual enclosure) carries these
// values unchanged, so a command means the same thing whichever backend runs it.
#pragma once

#include <array>
#include <cstdint>

namespace ririzuv {

inline constexpr uint32_t kSectorSize = 512;
inline constexpr uint32_t kInquiryLength = 36;

enum class ScsiOpcode : uint8_t { kInquiry = 0x12, kRead10 = 0x28, kWrite10 = 0x2A };

struct ScsiCommand {
  std::array<uint8_t, 10> cdb{};
  bool data_in = true;           // data moves from the device to the host
  uint32_t transfer_length = 0;  // bytes
  uint32_t timeout_seconds = 0;  // how long the device may take; backends convert the unit

  ScsiOpcode opcode() const { return static_cast<ScsiOpcode>(cdb[0]); }
  // LBA and sector count of READ(10)/WRITE(10); meaningless for INQUIRY.
  uint32_t lba() const {
    return (uint32_t{cdb[2]} << 24) | (uint32_t{cdb[3]} << 16) | (uint32_t{cdb[4]} << 8) | cdb[5];
  }
  uint8_t sector_count() const { return cdb[8]; }
};

// The transfer-length field carries the count in its low byte only, so one request moves at
// most 255 sectors.
ScsiCommand Read10Command(uint32_t lba, uint8_t count);
ScsiCommand Write10Command(uint32_t lba, uint8_t count);
ScsiCommand InquiryCommand();

}  // namespace ririzuv
