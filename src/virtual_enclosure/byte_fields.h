// Writers for the fixed byte fields the emulated controller and its disks fill: ATA-order texts
// and multi-byte numbers in either byte order, all bounds-checked against the target buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ririzuv::virtual_enclosure {

// `text` padded with spaces (or cut) to `width` characters, each byte pair swapped as ATA devices
// store their strings. `width` should be even.
void PutAtaText(std::span<uint8_t> out, size_t at, std::string_view text, size_t width);

// `width` bytes of `value`, most significant byte first.
void PutBigEndian(std::span<uint8_t> out, size_t at, uint64_t value, size_t width);
// `width` bytes of `value`, least significant byte first.
void PutLittleEndian(std::span<uint8_t> out, size_t at, uint64_t value, size_t width);

uint64_t GetBigEndian(std::span<const uint8_t> in, size_t at, size_t width);

}  // namespace ririzuv::virtual_enclosure
