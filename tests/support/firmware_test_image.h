// Firmware images for tests, shaped like real ones: the metadata signature, the image GUID, the
// flash type and the version and product codes at their offsets, and code bytes that no shifted
// or repeated read could pass for.
#pragma once

#include <cstdint>
#include <vector>

namespace ririzuv::testing {

struct TestImageSpec {
  uint32_t size = 0x10000;
  uint8_t flash_type = 0x12;
  uint32_t version_code = 0x14052001;
  uint8_t product_high = 0x27;
  uint8_t product_low = 0x70;
  uint32_t seed = 1;
};

inline std::vector<uint8_t> MakeTestImage(const TestImageSpec& spec) {
  std::vector<uint8_t> image(spec.size);
  uint32_t x = 0x9E3779B9u * spec.seed;
  for (uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      if (at < image.size()) image[at] = b;
      ++at;
    }
  };
  put(128, {'Z', 'A', 'Z', 'E'});
  put(132, {0xEF, 0x6D, 0x16, 0xAE, 0xDC, 0x6F, 0x4C, 0x47, 0x9B, 0xA4, 0xB6, 0xAA, 0xE4, 0xB6,
            0x9A, 0x84});
  put(149, {spec.flash_type});
  put(156,
      {static_cast<uint8_t>(spec.version_code >> 24), static_cast<uint8_t>(spec.version_code >> 16),
       static_cast<uint8_t>(spec.version_code >> 8), static_cast<uint8_t>(spec.version_code)});
  put(160, {spec.product_high, spec.product_low});
  return image;
}

}  // namespace ririzuv::testing
