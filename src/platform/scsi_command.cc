/*
 * Builds the three ScsiCommand values. READ(10) and WRITE(10) share one 10-byte block CDB and
 * differ only in direction and time-out, while INQUIRY asks for a fixed 36-byte reply.
 */
#include "platform/scsi_command.h"

namespace ririzuv {
namespace {

constexpr uint32_t kReadTimeoutSeconds = 3000;
constexpr uint32_t kWriteTimeoutSeconds = 1000;
constexpr uint32_t kInquiryTimeoutSeconds = 200;

ScsiCommand BlockCommand(ScsiOpcode opcode, uint32_t lba, uint8_t count) {
  ScsiCommand c;
  // The LBA goes big-endian into bytes 2 to 5, so LBA 0x00012345 gives 00 01 23 45. The count
  // fills byte 8, the low byte of the transfer-length field.
  c.cdb = {static_cast<uint8_t>(opcode),
           0x00,
           static_cast<uint8_t>(lba >> 24),
           static_cast<uint8_t>(lba >> 16),
           static_cast<uint8_t>(lba >> 8),
           static_cast<uint8_t>(lba),
           0x00,
           0x00,
           count,
           0x00};
  // Widened before multiplying: 255 sectors give 130560 bytes.
  c.transfer_length = uint32_t{count} * kSectorSize;
  return c;
}

}  // namespace

ScsiCommand Read10Command(uint32_t lba, uint8_t count) {
  ScsiCommand c = BlockCommand(ScsiOpcode::kRead10, lba, count);
  c.data_in = true;
  c.timeout_seconds = kReadTimeoutSeconds;
  return c;
}

ScsiCommand Write10Command(uint32_t lba, uint8_t count) {
  ScsiCommand c = BlockCommand(ScsiOpcode::kWrite10, lba, count);
  c.data_in = false;
  c.timeout_seconds = kWriteTimeoutSeconds;
  return c;
}

ScsiCommand InquiryCommand() {
  ScsiCommand c;
  // Byte 4 is the allocation length, and transfer_length matches it.
  c.cdb = {static_cast<uint8_t>(ScsiOpcode::kInquiry), 0, 0, 0, kInquiryLength, 0, 0, 0, 0, 0};
  c.data_in = true;
  c.transfer_length = kInquiryLength;
  c.timeout_seconds = kInquiryTimeoutSeconds;
  return c;
}

}  // namespace ririzuv
