#include "cli/printable_text.h"

#include <cstdio>

namespace ririzuv::cli {

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

std::string ByteCharacters(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

nlohmann::json PrintableTexts(const nlohmann::json& value) {
  if (value.is_string()) return PrintableText(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  nlohmann::json copy = value;
  for (auto& element : copy) element = PrintableTexts(element);
  return copy;
}

}  // namespace ririzuv::cli
