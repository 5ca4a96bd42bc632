// Device texts made safe for a terminal: a controller may send any bytes, and printed raw they
// could move the cursor, retitle the window or fake whole lines of output.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ririzuv::cli {

// Each byte is read as the character of the same code (as the JSON form does). Printable ones
// stay (Latin-1 letters as UTF-8); control characters, C0 and C1, become "\xNN" and the
// backslash that starts an escape becomes "\\", so the text shows exactly what the device sent.
std::string PrintableText(std::string_view bytes);

// A copy of a report entry with every string made printable. Its strings are JSON text, each
// device byte already the character of the same code, so the characters are what is escaped.
nlohmann::json PrintableTexts(const nlohmann::json& value);

}  // namespace ririzuv::cli
