// The texts that name an EnclosureStatus's codes and fields: array mode, SATA link speed, sector
// counts as MB/GB, and model/serial fields turned from ATA byte order into display text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ririzuv {

// Codes 0..3 by table, 0x3F "Bypass", anything else "Undefine".
[[nodiscard]] std::string_view ModeName(uint8_t mode_code);

// 1 "1.5G", 2 "3G", 3 "6G"; 0 and the codes the table lacks (4..15) are empty.
[[nodiscard]] std::string_view LinkSpeedText(uint8_t code);

// Whole GB (2^21 sectors) when there is at least one, else whole MB (2^11 sectors), truncated.
[[nodiscard]] std::string CapacityText(uint64_t sectors);

// A byte as two upper-case hexadecimal digits, the way every user text writes bytes.
[[nodiscard]] std::string HexByte(uint32_t value);

enum class DiskTextKind {
  kSerial,  // shown in full
  kModel,   // trailing spaces dropped, the first 6 characters always kept
  // As kModel, and trailing zero bytes are dropped like spaces (enclosure model captions, whose
  // field may be padded with zeros rather than spaces).
  kModelZerosAsSpaces,
};

// A text field as display text: each byte pair swapped (byte i shown at position i XOR 1), ended
// at the field width or at its first zero byte, trimmed according to `kind`.
[[nodiscard]] std::string DiskText(std::span<const uint8_t> field, DiskTextKind kind);

class EnclosureStatus;
// What the Status page's centre says of an enclosure: rebuild or scan progress ("42%\n<<<<\n
// Rebuilding", "42%\nHDD1 Scan" when the firmware shows scans), else "Normal", "Failure" or
// "Single HDD\nPresent".
[[nodiscard]] std::string HealthText(const EnclosureStatus& record, bool scan_display);

}  // namespace ririzuv
