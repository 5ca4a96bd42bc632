// Arbitrary SMART blocks through the rating: the input (zero-padded) is the READ DATA block, then
// the READ THRESHOLDS block, then four bytes of word 106 code, least significant first.
//
// Besides memory errors, these must hold for any input:
// - every non-empty entry is rated once, in block order, and the grid shows only the leading run;
// - a status is one of 0, 1, 2, 4, 16 and its text and reason agree with it;
// - the verdict follows the health code, and the raw value prints as 12 hex digits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "smart/smart_rating.h"

using namespace ririzuv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::array<uint8_t, 2 * kSmartBlockSize + 4> input{};
  std::memcpy(input.data(), data, std::min(size, input.size()));
  std::span<const uint8_t, kSmartBlockSize> smart(input.data(), kSmartBlockSize);
  std::span<const uint8_t, kSmartBlockSize> thresholds(input.data() + kSmartBlockSize,
                                                       kSmartBlockSize);
  uint32_t code = 0;
  for (int i = 3; i >= 0; --i) code = (code << 8) | input[2 * kSmartBlockSize + i];

  const SmartReport r = RateSmart(smart, thresholds, code);
  if (r.shown_rows > static_cast<int>(r.attributes.size())) std::abort();
  int previous = -1;
  for (size_t i = 0; i < r.attributes.size(); ++i) {
    const SmartAttributeRow& a = r.attributes[i];
    if (a.id == 0 || a.position <= previous || a.raw_hex.size() != 12) std::abort();
    if (a.shown != (static_cast<int>(i) < r.shown_rows)) std::abort();
    previous = a.position;
    switch (a.status) {
      case 0:
        if (a.status_text != "Good" || !a.reason.empty()) std::abort();
        break;
      case 1:
      case 2:
      case 4:
        if (a.status_text != "Alert" || a.reason.empty()) std::abort();
        break;
      case 16:
        if (a.status_text != "Error" || a.reason.empty()) std::abort();
        break;
      default:
        std::abort();
    }
  }
  const bool error = (r.health_code & 0x10) != 0;
  if (error != (r.verdict == SmartVerdict::kError)) std::abort();
  if (!error && (r.health_code < 2) != (r.verdict == SmartVerdict::kGood)) std::abort();
  return 0;
}
