#include "smart/smart_rating.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "smart/smart_attribute_names.h"

namespace ririzuv {
namespace {

// Offsets inside a 12-byte attribute entry and a threshold entry.
constexpr size_t kEntryId = 0;
constexpr size_t kEntryValue = 3;
constexpr size_t kEntryWorst = 4;
constexpr size_t kEntryRaw = 5;
constexpr size_t kRawWidth = 6;
constexpr size_t kThresholdValue = 1;

constexpr uint16_t kWord106Has4k = 0x6003;
constexpr uint32_t kCodeFlag = 0x8000;

// Which attributes are judged, and how. An attribute whose worst value fell below its threshold
// gets `below_threshold`; otherwise one whose raw count is not zero gets `raw_not_zero`; 0 means
// the test does not apply. Every other id is Good.
struct Rule {
  uint8_t id;
  uint8_t below_threshold;
  uint8_t raw_not_zero;
};
constexpr std::array<Rule, 10> kRules = {{
    {5, smart_status::kError, smart_status::kAlert1},   // reallocated sectors
    {7, smart_status::kError, 0},                       // seek errors
    {8, smart_status::kError, 0},                       // seek time
    {10, smart_status::kError, smart_status::kAlert4},  // spin-up retries
    {11, 0, smart_status::kAlert4},                     // calibration retries
    {190, smart_status::kAlert4, 0},                    // airflow temperature: a warning only
    {196, 0, smart_status::kAlert1},                    // reallocation events
    {197, 0, smart_status::kAlert2},                    // pending sectors
    {198, 0, smart_status::kAlert1},                    // offline uncorrectable
    {199, 0, smart_status::kAlert1},                    // interface CRC errors
}};

const Rule* RuleFor(uint8_t id) {
  for (const Rule& r : kRules) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

void Rate(SmartAttributeRow& row) {
  const Rule* rule = RuleFor(row.id);
  row.status = smart_status::kGood;
  if (rule && rule->below_threshold && row.worst < row.threshold) {
    row.status = rule->below_threshold;
    row.reason =
        "worst " + std::to_string(row.worst) + " below threshold " + std::to_string(row.threshold);
  } else if (rule && rule->raw_not_zero && row.raw != 0) {
    row.status = rule->raw_not_zero;
    row.reason = "raw count " + std::to_string(row.raw) + " is not zero";
  }
  row.status_text = row.status == smart_status::kError ? "Error"
                    : row.status != 0                  ? "Alert"
                                                       : "Good";
}

}  // namespace

uint64_t RawValueAt(std::span<const uint8_t, kSmartBlockSize> data, int position) {
  const size_t at = kSmartFirstEntry + static_cast<size_t>(position) * kSmartEntrySize + kEntryRaw;
  uint64_t raw = 0;
  for (size_t i = kRawWidth; i-- > 0;) raw = (raw << 8) | data[at + i];
  return raw;
}

std::string RawHex(uint64_t raw) { return Hex(raw & 0xFFFFFFFFFFFFull, 12); }

int LeadingAttributeCount(std::span<const uint8_t, kSmartBlockSize> data) {
  int count = 0;
  while (count < kSmartEntries && data[kSmartFirstEntry + count * kSmartEntrySize] != 0) ++count;
  return count;
}

const char* VerdictName(SmartVerdict verdict) {
  switch (verdict) {
    case SmartVerdict::kGood:
      return "Good";
    case SmartVerdict::kWarning:
      return "Warning";
    case SmartVerdict::kError:
      return "Error";
  }
  return "";
}

SmartReport RateSmart(std::span<const uint8_t, kSmartBlockSize> data,
                      std::span<const uint8_t, kSmartBlockSize> thresholds, uint32_t word106_code) {
  SmartReport report;
  report.shown_rows = LeadingAttributeCount(data);
  uint8_t h = 0;
  int row_index = 0;
  for (int k = 0; k < kSmartEntries; ++k) {
    const size_t at = kSmartFirstEntry + static_cast<size_t>(k) * kSmartEntrySize;
    if (data[at + kEntryId] == 0) continue;
    SmartAttributeRow row;
    row.position = k;
    row.id = data[at + kEntryId];
    row.value = data[at + kEntryValue];
    row.worst = data[at + kEntryWorst];
    // Thresholds are taken by position, not matched by id: the disk lists both in one order.
    row.threshold = thresholds[at + kThresholdValue];
    row.raw = RawValueAt(data, k);
    row.raw_hex = RawHex(row.raw);
    Rate(row);
    // Single alerts add up: a handful of small ones is a warning, sixteen make an error.
    if (!(h & smart_status::kError)) {
      if (row.status == smart_status::kError) {
        h = smart_status::kError;
      } else if (row.status == smart_status::kAlert1 || row.status == smart_status::kAlert2) {
        h = static_cast<uint8_t>(h + row.status);
      }
    }
    h = std::max(h, row.status);
    const std::optional<std::string_view> name = SmartAttributeName(row.id);
    row.name = name ? std::string(*name) : "UnKnown";
    row.label = Hex(row.id, 2) + (name ? "-" : "h-") + row.name;
    row.shown = row_index < report.shown_rows;
    ++row_index;
    report.attributes.push_back(std::move(row));
  }
  report.health_code = h;
  if (h & smart_status::kError) {
    report.verdict = SmartVerdict::kError;
  } else if (h < 2) {
    report.verdict = SmartVerdict::kGood;
  } else {
    report.verdict = SmartVerdict::kWarning;
  }
  report.verdict_text = std::string(" ") + VerdictName(report.verdict) + " ";

  report.word106_code = word106_code;
  const std::string digits = Hex(word106_code, 4);
  if (word106_code == kWord106Has4k) {
    report.sector_4k = Sector4k::kYes;
    report.sector_4k_text = " 4K Sector supported : Yes ";
    report.sector_4k_hint = "WORD[106]=0x" + digits;
  } else if (word106_code & kCodeFlag) {
    report.sector_4k = Sector4k::kUnknown;
    report.sector_4k_text = " 4K Sector supported : Unknown ";
    report.sector_4k_hint = "Code=0x" + digits;
  } else {
    report.sector_4k = Sector4k::kNo;
    report.sector_4k_text = " 4K Sector supported : No ";
    report.sector_4k_hint = "WORD[106]=0x" + digits;
  }
  return report;
}

}  // namespace ririzuv
