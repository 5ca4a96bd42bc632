#include "virtual_enclosure/flash_image.h"

#include <algorithm>
#include <array>

#include "virtual_enclosure/reply_builder.h"

namespace ririzuv::virtual_enclosure {
namespace {

constexpr std::array<uint8_t, 4> kMetadataSignature = {'Z', 'A', 'Z', 'E'};
constexpr std::array<uint8_t, 16> kImageGuid = {0xEF, 0x6D, 0x16, 0xAE, 0xDC, 0x6F, 0x4C, 0x47,
                                                0x9B, 0xA4, 0xB6, 0xAA, 0xE4, 0xB6, 0x9A, 0x84};
// Where the identification reply carries the version code (4 bytes) and product code (2 bytes).
constexpr size_t kIdentVersionAt = 88;
constexpr size_t kIdentProductAt = 92;

}  // namespace

std::vector<uint8_t> BuildDefaultFlashImage(const EnclosureState& state, uint8_t flash_type,
                                            uint32_t size) {
  std::vector<uint8_t> image(std::max<uint32_t>(size, 256));
  // Code bytes from a fixed linear congruential sequence: reproducible, but not a pattern a
  // shifted read could pass for.
  uint32_t x = 0x2545F491u ^ state.bridge_kind;
  for (uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  std::copy(kMetadataSignature.begin(), kMetadataSignature.end(),
            image.begin() + flash_at::kSignature);
  std::copy(kImageGuid.begin(), kImageGuid.end(), image.begin() + flash_at::kGuid);
  image[flash_at::kFlashType] = flash_type;
  const Sector ident = IdentificationReply(state, ScenarioTime{0});
  std::copy_n(ident.begin() + kIdentVersionAt, 4, image.begin() + flash_at::kVersionCode);
  std::copy_n(ident.begin() + kIdentProductAt, 2, image.begin() + flash_at::kProductCode);
  return image;
}

}  // namespace ririzuv::virtual_enclosure
