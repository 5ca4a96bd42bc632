/*
 * Holds the flash as a byte vector and applies NOR rules in Program, which ANDs new data into the
 * cells. A Program call counts as one violation when any of its bytes needed a 0-to-1 change, and
 * the address of the first such byte is kept for the flash's lifetime. Read and Program refuse
 * ranges outside the flash before touching anything, and EraseBlockAt resets the aligned 4096-byte
 * block around an address. Every counter only grows.
 */
#include "virtual_enclosure/nor_flash.h"

#include <algorithm>

namespace ririzuv::virtual_enclosure {

NorFlash::NorFlash(uint32_t size, std::span<const uint8_t> image) : bytes_(size, 0xFF) {
  // An image longer than the flash is cut off at size; bytes past a shorter image stay 0xFF.
  std::copy_n(image.begin(), std::min<size_t>(image.size(), size), bytes_.begin());
}

bool NorFlash::Read(uint32_t address, std::span<uint8_t> out) const {
  if (!Inside(address, out.size())) return false;
  std::copy_n(bytes_.begin() + address, out.size(), out.begin());
  return true;
}

bool NorFlash::Program(uint32_t address, std::span<const uint8_t> data) {
  if (!Inside(address, data.size())) return false;
  bool violated = false;
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t& cell = bytes_[address + i];
    // A byte violates when data has a 1 where the cell holds 0. The flag makes a call count once
    // however many of its bytes violate, and first_violation_ is only set by the earliest
    // violating call.
    if ((cell & data[i]) != data[i] && !violated) {
      violated = true;
      if (!first_violation_) first_violation_ = address + static_cast<uint32_t>(i);
    }
    cell &= data[i];
  }
  if (violated) ++nor_violations_;
  ++programs_;
  return true;
}

bool NorFlash::EraseBlockAt(uint32_t address) {
  if (address >= bytes_.size()) return false;
  // Example: address 0x1234 erases 0x1000 up to 0x2000. The min ends the last block at the flash's
  // end when the size is not a multiple of 4096.
  const uint32_t start = address - address % kFlashEraseBlock;
  const uint32_t end = std::min<uint32_t>(start + kFlashEraseBlock, size());
  std::fill(bytes_.begin() + start, bytes_.begin() + end, 0xFF);
  ++erases_;
  return true;
}

}  // namespace ririzuv::virtual_enclosure
