// The controller's SPI flash with NOR semantics: erasing sets a 4096-byte block to 0xFF and
// programming can only clear bits, so a program over data that was not erased is noticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ririzuv::virtual_enclosure {

inline constexpr uint32_t kDefaultFlashSize = 512 * 1024;
inline constexpr uint32_t kFlashEraseBlock = 4096;
inline constexpr uint32_t kFlashProgramUnit = 128;

class NorFlash {
 public:
  // A flash of `size` bytes holding `image` from address 0, erased (0xFF) past it.
  NorFlash(uint32_t size, std::span<const uint8_t> image);

  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Each fails (false) when the range does not lie inside the flash.
  [[nodiscard]] bool Read(uint32_t address, std::span<uint8_t> out) const;
  // new = old AND data; a bit that would have to go from 0 to 1 is a NOR violation: it stays 0
  // and is counted.
  [[nodiscard]] bool Program(uint32_t address, std::span<const uint8_t> data);
  // Erases the whole block that contains `address`.
  [[nodiscard]] bool EraseBlockAt(uint32_t address);

  uint32_t nor_violations() const { return nor_violations_; }
  std::optional<uint32_t> first_violation_address() const { return first_violation_; }
  uint32_t programs() const { return programs_; }
  uint32_t erases() const { return erases_; }

 private:
  bool Inside(uint32_t address, size_t length) const {
    return address <= bytes_.size() && length <= bytes_.size() - address;
  }

  std::vector<uint8_t> bytes_;
  uint32_t nor_violations_ = 0;
  std::optional<uint32_t> first_violation_;
  uint32_t programs_ = 0;
  uint32_t erases_ = 0;
};

}  // namespace ririzuv::virtual_enclosure
