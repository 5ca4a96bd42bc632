/*
 * Reads and writes fixed-width fields in byte buffers. Every loop stops at the buffer's end, so a
 * field that runs past the end is cut short rather than written beyond it.
 */
#include "virtual_enclosure/byte_fields.h"

namespace ririzuv::virtual_enclosure {

void PutAtaText(std::span<uint8_t> out, size_t at, std::string_view text, size_t width) {
  for (size_t i = 0; i < width && at + i < out.size(); ++i) {
    // i ^ 1 swaps each pair: for "AB", byte 0 takes 'B' and byte 1 takes 'A'; missing characters
    // become spaces.
    const size_t source = i ^ 1;
    out[at + i] = source < text.size() ? static_cast<uint8_t>(text[source]) : uint8_t{' '};
  }
}

void PutBigEndian(std::span<uint8_t> out, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width && at + i < out.size(); ++i) {
    // For a width over 8, the leading bytes would need shifts of 64 or more and are written as 0.
    const size_t shift = 8 * (width - 1 - i);
    out[at + i] = shift < 64 ? static_cast<uint8_t>(value >> shift) : 0;
  }
}

void PutLittleEndian(std::span<uint8_t> out, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width && at + i < out.size(); ++i) {
    out[at + i] = 8 * i < 64 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
  }
}

uint64_t GetBigEndian(std::span<const uint8_t> in, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width && at + i < in.size(); ++i) value = (value << 8) | in[at + i];
  return value;
}

}  // namespace ririzuv::virtual_enclosure
