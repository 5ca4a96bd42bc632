// Bad-sector reports in the member-status answer. The controller's command set leaves open where
// they travel; the answer's report block (marker 0xB5 at byte 236) carries them, and an answer
// without the marker reports none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enclosure/controller_answer.h"
#include "enclosure/enclosure_status.h"

namespace ririzuv {

namespace scan_report_answer {
inline constexpr size_t kMarker = 236;
inline constexpr uint8_t kMarkerValue = 0xB5;
inline constexpr size_t kDisks = 237;  // activity bits 2 and 3: 0x04 HDD1, 0x08 HDD2
inline constexpr size_t kCount = 238;
inline constexpr size_t kLbaRing = 240;  // ten 32-bit little-endian LBAs, report k at k mod 10
}  // namespace scan_report_answer

// After DecodeMemberStatus: with the marker, adds the report's disk bits to the activity flags
// and copies the count and the LBA ring into the record. Returns whether the block was there.
bool DecodeScanReport(ControllerAnswer answer, EnclosureStatus& record);

}  // namespace ririzuv
