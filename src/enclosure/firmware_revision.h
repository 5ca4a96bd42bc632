// The controller firmware revision as text (for the status page, captions, log and event texts),
// and the date code in it that switches on the scan display and the fan/temperature panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "enclosure/identification_image.h"

namespace ririzuv {

// The 8 revision bytes in swapped byte order when all are printable (0x20 or above); otherwise
// the raw bytes 46, 47, 48 as upper-case hex, ".", and the low nibble of byte 49: "413000.1".
[[nodiscard]] std::string FirmwareRevisionText(IdentificationImage image);

// The event texts' form: the six raw bytes 46..51 as 12 upper-case hex digits, no point.
[[nodiscard]] std::string FirmwareRevisionEventText(IdentificationImage image);

// The date (yymmdd, so 090619 is 90619) a revision text of the form "dddddd.x" carries: the
// first six characters decimal digits and the seventh a point, counting characters from 1 as one
// reads them. That is the shape both forms of revision text take for dated firmware ("100126.1"
// from printable bytes, or the hex fallback of bytes 10 01 26 ..); counting from 0 instead would
// demand a point in the last position and a digit where the point stands, which no revision
// text has. Nothing when the text has no date.
[[nodiscard]] std::optional<uint32_t> FirmwareDateCode(std::string_view revision_text);

inline constexpr uint32_t kScanDisplayDateCode = 90619;
inline constexpr uint32_t kFanPanelDateCode = 100126;

struct FirmwareSwitches {
  bool scan_display = false;  // scan progress on the status page and scan lines in the log
  bool fan_panel = false;     // the fan and temperature panel of the status page
};

// Firmware from 090619 shows scans; from 100126 the fan panel, which older firmware shows only
// when the enclosure is hybrid.
[[nodiscard]] FirmwareSwitches FirmwareSwitchesOf(std::string_view revision_text, bool hybrid);

}  // namespace ririzuv
