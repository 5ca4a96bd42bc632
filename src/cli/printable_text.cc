/*
 * Two escapers share AppendPrintable. PrintableText takes each byte as the code point of the same
 * value. PrintableTexts walks JSON and decodes each string as UTF-8 first, through PrintableUtf8.
 * Both keep printable characters as UTF-8, write C0 and C1 controls as "\xNN", and double the
 * backslash. Escaped output can therefore be read back to the exact characters.
 */
#include "cli/printable_text.h"

#include "platform/utf8.h"

#include <cstdint>
#include <cstdio>

namespace ririzuv::cli {
namespace {

void AppendPrintable(std::string& out, uint32_t code) {
  // Examples: 0x1B gives "\x1B", 0x85 gives "\x85", a backslash gives two backslashes, and 0xE9
  // gives the two UTF-8 bytes of é.
  if (code == '\\') {
    out += "\\\\";
  } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
    // Four characters and the terminator. This branch handles only codes below 0xA0, so two hex
    // digits always suffice.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
    out += escaped;
  } else {
    AppendUtf8(out, code);
  }
}

// The code points of UTF-8 text; a byte that does not decode stands for itself.
std::string PrintableUtf8(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. A stray continuation byte or a byte from 0xF8 up gives 0,
    // which is invalid.
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    uint32_t code = lead;
    bool valid = length > 0 && i + length <= text.size();
    if (valid && length > 1) {
      // Worked case "\xC3\xA9": the length is 2, the lead bits are 0xC3 & 0x1F = 0x03, and (0x03
      // << 6) | 0x29 = 0xE9, so U+00E9 is appended.
      code = lead & (0x7F >> length);
      for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = valid && (next & 0xC0) == 0x80;
        code = code << 6 | (next & 0x3F);
      }
    }
    // A truncated sequence, such as a lone 0xC3 at the end, or a bad continuation byte emits only
    // the lead byte as its own code. Scanning then resumes at the next byte.
    if (!valid) {
      AppendPrintable(out, lead);
      ++i;
      continue;
    }
    AppendPrintable(out, code);
    i += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
  std::string out;
  // Escaping only grows the text, so the input size is a lower bound for the reserve.
  out.reserve(bytes.size());
  for (char c : bytes) AppendPrintable(out, static_cast<unsigned char>(c));
  return out;
}

nlohmann::json PrintableTexts(const nlohmann::json& value) {
  if (value.is_string()) return PrintableUtf8(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  nlohmann::json copy = value;
  for (auto& element : copy) element = PrintableTexts(element);
  return copy;
}

}  // namespace ririzuv::cli
