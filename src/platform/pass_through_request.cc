/*
 * Packs a ScsiCommand into the 80-byte pass-through request: each multi-byte field is written
 * little-endian at the header's offsets into a zeroed array, and the 10-byte CDB is copied in
 * last.
 */
#include "platform/pass_through_request.h"

#include <algorithm>

namespace ririzuv {
namespace {

void PutLe16(std::array<uint8_t, kPassThroughRequestSize>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(std::array<uint8_t, kPassThroughRequestSize>& b, size_t at, uint32_t v) {
  // Byte i takes bits 8i to 8i+7, so 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::array<uint8_t, kPassThroughRequestSize> BuildPassThroughRequest(const ScsiCommand& command,
                                                                     uint32_t data_buffer) {
  using namespace pass_through;
  // Value-initialised, so the status, path ID, LUN and the three bytes after kDataIn stay zero.
  std::array<uint8_t, kPassThroughRequestSize> b{};
  PutLe16(b, kLength, 44);
  b[kTargetId] = 1;
  b[kCdbLength] = 10;
  b[kSenseInfoLength] = 24;
  b[kDataIn] = command.data_in ? 1 : 0;
  PutLe32(b, kDataTransferLength, command.transfer_length);
  PutLe32(b, kTimeOutValue, command.timeout_seconds);
  PutLe32(b, kDataBuffer, data_buffer);
  // The sense area's offset from the start of the request, 48.
  PutLe32(b, kSenseInfoOffset, static_cast<uint32_t>(kSenseArea));
  std::copy(command.cdb.begin(), command.cdb.end(), b.begin() + kCdb);
  return b;
}

}  // namespace ririzuv
