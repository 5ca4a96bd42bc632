// Reading and writing fixed-width unsigned numbers inside byte records: the status record keeps
// its numbers least significant byte first, the controller's answers send them most significant
// byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ririzuv {

// The first `width` bytes of `bytes` (at most 8) as a little-endian number.
constexpr uint64_t ReadLe(std::span<const uint8_t> bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// The first `width` bytes of `bytes` (at most 8) as a big-endian number.
constexpr uint64_t ReadBe(std::span<const uint8_t> bytes, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Stores the low `width` bytes of `value` least significant byte first; higher bits are dropped.
constexpr void WriteLe(std::span<uint8_t> bytes, size_t width, uint64_t value) {
  for (size_t i = 0; i < width; ++i) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace ririzuv
