/*
 * Turns the identification image's eight revision bytes into display or event text, and reads a
 * yymmdd date code back out of that text to decide which status-page features the firmware
 * supports. FirmwareSwitchesOf depends on FirmwareDateCode, which accepts either text form
 * FirmwareRevisionText produces as long as it begins with six digits and a point.
 */
#include "enclosure/firmware_revision.h"

#include <algorithm>
#include <span>

#include "enclosure/status_texts.h"

namespace ririzuv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kDateDigits = 6;
constexpr size_t kDatePoint = 6;  // 0-based index of the seventh character

void AppendHexByte(std::string& text, uint8_t byte) { text += HexByte(byte); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FirmwareRevisionText(IdentificationImage image) {
  const auto raw = image.subspan<identification_offset::kFirmwareRevision,
                                 identification_offset::kFirmwareRevisionWidth>();
  std::string text;
  if (std::ranges::all_of(raw, [](uint8_t b) { return b >= 0x20; })) {
    // i ^ 1 swaps each byte pair (0 with 1, 2 with 3), undoing ATA byte order; the width is even,
    // so the index never leaves the span.
    for (size_t i = 0; i < raw.size(); ++i) text += static_cast<char>(raw[i ^ 1]);
    return text;
  }
  // Fallback for unprintable bytes: 10 01 26 41 gives "100126.1", which FirmwareDateCode reads as
  // 100126.
  for (size_t i = 0; i < 3; ++i) AppendHexByte(text, raw[i]);
  text += '.';
  text += kHexDigits[raw[3] & 0x0F];
  return text;
}

std::string FirmwareRevisionEventText(IdentificationImage image) {
  std::string text;
  for (uint8_t b : image.subspan<identification_offset::kFirmwareRevision, 6>()) {
    AppendHexByte(text, b);
  }
  return text;
}

std::optional<uint32_t> FirmwareDateCode(std::string_view revision_text) {
  if (revision_text.size() <= kDatePoint || revision_text[kDatePoint] != '.') return std::nullopt;
  uint32_t date = 0;
  for (char c : revision_text.substr(0, kDateDigits)) {
    if (!IsDigit(c)) return std::nullopt;
    date = date * 10 + static_cast<uint32_t>(c - '0');
  }
  return date;
}

FirmwareSwitches FirmwareSwitchesOf(std::string_view revision_text, bool hybrid) {
  // A text without a date counts as 0, so neither threshold is reached and the fan panel depends
  // on `hybrid` alone.
  const uint32_t date = FirmwareDateCode(revision_text).value_or(0);
  return {.scan_display = date >= kScanDisplayDateCode,
          .fan_panel = hybrid || date >= kFanPanelDateCode};
}

}  // namespace ririzuv
