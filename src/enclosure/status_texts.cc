/*
 * Maps an EnclosureStatus's raw codes and byte fields to the strings the status page, captions and
 * event texts show. Lookups fall back to a fixed or empty text for codes outside their tables, and
 * DiskText both undoes ATA pair swapping and trims padding.
 */
#include "enclosure/status_texts.h"

#include <array>
#include <cstring>

#include "enclosure/enclosure_status.h"

namespace ririzuv {
namespace {

// Fixed 17-byte entries, indexed by the mode code.
constexpr char kModeNames[4][17] = {"Striping(RAID0)", "Mirroring(RAID1)", "NRAID", "JBOD"};
constexpr std::string_view kBypassName = "Bypass";
constexpr std::string_view kUndefinedModeName = "Undefine";

constexpr std::array<std::string_view, 4> kLinkSpeedTexts = {"", "1.5G", "3G", "6G"};

constexpr uint64_t kSectorsPerGb = uint64_t{1} << 21;
constexpr uint64_t kSectorsPerMb = uint64_t{1} << 11;

// A model text never shrinks below this many characters, even when it is all spaces.
constexpr size_t kModelMinimumLength = 6;

}  // namespace

std::string_view ModeName(uint8_t mode_code) {
  if (mode_code < std::size(kModeNames)) return kModeNames[mode_code];
  if (mode_code == mode_code::kBypass) return kBypassName;
  return kUndefinedModeName;
}

std::string_view LinkSpeedText(uint8_t code) {
  return code < kLinkSpeedTexts.size() ? kLinkSpeedTexts[code] : std::string_view();
}

std::string CapacityText(uint64_t sectors) {
  // Integer division truncates: 976773168 sectors give 465 GB; 1000000 sectors give 0 GB, so 488
  // MB.
  if (const uint64_t gb = sectors / kSectorsPerGb; gb != 0) return std::to_string(gb) + " GB";
  return std::to_string(sectors / kSectorsPerMb) + " MB";
}

std::string DiskText(std::span<const uint8_t> field, DiskTextKind kind) {
  std::string text(field.size(), '\0');
  for (size_t i = 0; i < field.size(); ++i) {
    // In an odd-width field the last index has no partner: for width 5, i = 4 reads index 5 and
    // yields a zero byte.
    const size_t from = i ^ 1;
    text[i] = from < field.size() ? static_cast<char>(field[from]) : '\0';
  }
  if (kind != DiskTextKind::kSerial) {
    const bool zeros_too = kind == DiskTextKind::kModelZerosAsSpaces;
    // Walks back from the end but stops before index 6, so at least six characters survive, and
    // halts at the first non-padding character. For kModel a zero byte also halts the walk, so
    // spaces lying before trailing zeros stay.
    for (size_t pos = text.size(); pos-- > kModelMinimumLength;) {
      if (text[pos] == ' ' || (zeros_too && text[pos] == '\0')) {
        text[pos] = '\0';
      } else {
        break;
      }
    }
  }
  // strlen ends the text at the first zero byte, whether it came from the field or from the
  // trimming above.
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string HexByte(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Only the low eight bits are used: 0x1A3 gives "A3".
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

std::string HealthText(const EnclosureStatus& r, bool scan_display) {
  const uint8_t activity = r.activity_flags();
  if (activity & activity_flag::kRunningMask) {
    const bool hdd1 = (activity & activity_flag::kHdd1Rebuilding) != 0;
    const std::string percent = std::to_string(r.progress()) + "%\n";
    // A scan is shown only when the firmware supports it; otherwise the same running bits are
    // worded as a rebuild, with "<<<<" for HDD1 and ">>>>" otherwise.
    if (scan_display && (activity & activity_flag::kScanOrTooSmall)) {
      return percent + (hdd1 ? "HDD1 Scan" : "HDD2 Scan");
    }
    return percent + (hdd1 ? "<<<<\nRebuilding" : ">>>>\nRebuilding");
  }
  const uint8_t present = r.member_flags() & member_flag::kBothPresent;
  if (present == 0) return "Failure";
  if (present == member_flag::kBothPresent) return "Normal";
  return "Single HDD\nPresent";
}

}  // namespace ririzuv
