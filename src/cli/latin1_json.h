// Device and log texts are 8-bit and need not be UTF-8; JSON needs UTF-8. Each byte becomes the
// code point of the same value (U+0000..U+00FF), so no text makes the JSON output fail.
#pragma once

#include <string>
#include <string_view>

namespace ririzuv::cli {

inline std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

}  // namespace ririzuv::cli
