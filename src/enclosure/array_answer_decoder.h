// Applies the array answer (rebuild state, array size, sectors done) to an EnclosureStatus, and
// settles the configured capacity when detection first fills a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "enclosure/controller_answer.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/identification_image.h"

namespace ririzuv {

namespace array_answer {
inline constexpr size_t kRebuildState = 84;
inline constexpr uint8_t kRebuilding = 2;
inline constexpr size_t kTotal = 94;  // 48-bit, most significant byte first
inline constexpr size_t kTotalWidth = 6;
inline constexpr size_t kDone = 119;  // 40-bit, most significant byte first
inline constexpr size_t kDoneWidth = 5;
}  // namespace array_answer

// done * 100 / total in 64-bit arithmetic, truncated and kept to its low byte as the record does.
// A total of 0 (an answer without an array) gives 0 rather than a division by zero.
constexpr uint8_t RebuildPercent(uint64_t done, uint64_t total) {
  return total == 0 ? 0 : static_cast<uint8_t>(done * 100 / total);
}

// The answer's rebuild percentage, whatever its rebuild state byte says.
[[nodiscard]] uint8_t RebuildPercentOf(ControllerAnswer answer);

// Poll: when the answer reports a rebuild (state byte 2), stores its progress and returns true;
// otherwise leaves the record alone and returns false.
[[nodiscard]] bool DecodeRebuildProgress(ControllerAnswer answer, EnclosureStatus& record);

// Detection's configured capacity, after DecodeMemberStatusAtDetection has filled mode and disks.
// Mirroring: the array answer's total, and the progress (by the same formula, the rebuild state
// byte not consulted) when a disk is being rebuilt, else 0; `array_answer` is nothing when the
// query was not answered, and then capacity and progress stay as they were. Other modes: the
// identification image's product capacity when it names a product, else twice the smaller disk.
// The poll never changes the configured capacity.
void DecodeConfiguredCapacityAtDetection(IdentificationImage identification,
                                         std::optional<ControllerAnswer> array_answer,
                                         EnclosureStatus& record);

}  // namespace ririzuv
