// The arithmetic of an upgrade run: the flash range R the image is given, the erase length E,
// and the progress bar's maximum. Plain functions so every size can be checked in a table.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ririzuv {

// The image size rounded down to 8 KiB, plus 8 KiB.
constexpr uint32_t FlashRange(uint32_t image_size) {
  return (image_size & ~uint32_t{0x1FFF}) + 0x2000;
}

// Small images have their range erased twice over: the controller keeps data past 64 KiB that
// older images left behind.
constexpr uint32_t EraseLength(uint32_t range) { return range <= 0x10000 ? 2 * range : range; }

// The erase never runs past the flash's end: a range beyond it would wrap to address 0 or be
// refused half-way, after the image's own blocks had been wiped.
constexpr uint32_t ClampedEraseLength(uint32_t range, uint32_t flash_size) {
  return std::min(EraseLength(range), flash_size);
}

// About two units per 128 bytes (program and verify), one per 4 KiB block, and some slack.
constexpr uint32_t ProgressMaximum(uint32_t range) { return (range / 128) * 2 + range / 4096 + 30; }

}  // namespace ririzuv
