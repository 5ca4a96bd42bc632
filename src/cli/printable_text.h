// Device texts made safe for a terminal: a controller may send any bytes, and printed raw they
// could move the cursor, retitle the window or fake whole lines of output.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ririzuv::cli {

// Printable ASCII stays; every other byte, and the backslash that starts an escape, becomes
// "\xNN" (or "\\"), so the text shows exactly which bytes the device sent.
std::string PrintableText(std::string_view text);

// A copy of `value` with every string in it made printable, for text output built from a
// report entry whose JSON form keeps the device's own bytes.
nlohmann::json PrintableTexts(const nlohmann::json& value);

// Device bytes as JSON text that never fails to encode: each byte becomes the character of the
// same code (U+0000-U+00FF), so a script can recover the bytes exactly.
std::string ByteCharacters(std::string_view bytes);

}  // namespace ririzuv::cli
