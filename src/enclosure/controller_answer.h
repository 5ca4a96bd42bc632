// The 512-byte answer sector of a controller query, as the status decoders take it: plain bytes,
// so captured answers serve as test fixtures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ririzuv {

inline constexpr size_t kControllerAnswerSize = 512;
using ControllerAnswer = std::span<const uint8_t, kControllerAnswerSize>;

}  // namespace ririzuv
