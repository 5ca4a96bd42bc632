// Rating one member disk's SMART data: each attribute's status with its reason, the disk's
// health code and verdict, and the 4K-sector line from IDENTIFY word 106. A pure function of the
// two 512-byte blocks and the word 106 code, shared by the SMART page, the CLI and the JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "smart/smart_store.h"

namespace ririzuv {

inline constexpr int kSmartEntries = 30;
inline constexpr size_t kSmartEntrySize = 12;
inline constexpr size_t kSmartFirstEntry = 2;

// Attribute status values; the health code sums some of them.
namespace smart_status {
inline constexpr uint8_t kGood = 0;
inline constexpr uint8_t kAlert1 = 1;
inline constexpr uint8_t kAlert2 = 2;
inline constexpr uint8_t kAlert4 = 4;
inline constexpr uint8_t kError = 16;
}  // namespace smart_status

enum class SmartVerdict { kGood, kWarning, kError };
enum class Sector4k { kYes, kNo, kUnknown };

struct SmartAttributeRow {
  int position = 0;  // entry k of the block
  uint8_t id = 0;
  std::string label;  // "05-Reallocated sector count", "AAh-UnKnown"
  std::string name;   // "Reallocated sector count", "UnKnown"
  uint8_t value = 0;
  uint8_t worst = 0;
  uint8_t threshold = 0;  // of the threshold entry at the same position
  uint64_t raw = 0;       // 48 bits
  std::string raw_hex;    // 12 upper-case digits
  uint8_t status = 0;
  std::string status_text;  // "Good", "Alert", "Error"
  std::string reason;       // why the status is not Good; empty when it is
  bool shown = false;       // within the leading run of non-empty entries the grid shows
};

struct SmartReport {
  std::vector<SmartAttributeRow> attributes;  // every non-empty entry, in block order
  int shown_rows = 0;                         // the grid's row count
  uint8_t health_code = 0;
  SmartVerdict verdict = SmartVerdict::kGood;
  std::string verdict_text;  // " Good ", " Warning ", " Error "
  uint32_t word106_code = 0;
  Sector4k sector_4k = Sector4k::kUnknown;
  std::string sector_4k_text;  // " 4K Sector supported : Yes "
  std::string sector_4k_hint;  // "WORD[106]=0x6003", "Code=0xFFF7"
};

[[nodiscard]] SmartReport RateSmart(std::span<const uint8_t, kSmartBlockSize> data,
                                    std::span<const uint8_t, kSmartBlockSize> thresholds,
                                    uint32_t word106_code);

// The entry count the grid shows: entries from the first while the id is non-zero.
[[nodiscard]] int LeadingAttributeCount(std::span<const uint8_t, kSmartBlockSize> data);

// A raw value as 12 upper-case hexadecimal digits, most significant first.
[[nodiscard]] std::string RawHex(uint64_t raw);
// The raw value of entry `position` (bytes 5-10, least significant first).
[[nodiscard]] uint64_t RawValueAt(std::span<const uint8_t, kSmartBlockSize> data, int position);

[[nodiscard]] const char* VerdictName(SmartVerdict verdict);  // "Good", "Warning", "Error"

}  // namespace ririzuv
