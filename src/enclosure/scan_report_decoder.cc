/*
 * Copies the optional bad-sector block of the member-status answer into the record, leaving the
 * record untouched when the marker byte is missing.
 */
#include "enclosure/scan_report_decoder.h"

#include <span>

#include "enclosure/byte_fields.h"

namespace ririzuv {

bool DecodeScanReport(ControllerAnswer answer, EnclosureStatus& record) {
  namespace at = scan_report_answer;
  if (answer[at::kMarker] != at::kMarkerValue) return false;
  constexpr uint8_t kDiskBits = activity_flag::kHdd1BadSectors | activity_flag::kHdd2BadSectors;
  // ORed in rather than assigned, so the rebuild bits DecodeMemberStatus just wrote survive; this
  // is why it must run second.
  record.set_activity_flags(
      static_cast<uint8_t>(record.activity_flags() | (answer[at::kDisks] & kDiskBits)));
  record.set_bad_sector_count(answer[at::kCount]);
  for (uint32_t k = 0; k < status_offset::kBadSectorRingSize; ++k) {
    record.set_bad_sector_lba(
        k, static_cast<uint32_t>(ReadLe(std::span(answer).subspan(at::kLbaRing + 4 * k), 4)));
  }
  return true;
}

}  // namespace ririzuv
