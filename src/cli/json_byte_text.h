// Texts for JSON output that may hold any byte (file paths, device texts): each byte becomes the
// code point of the same value, so the output is always valid UTF-8 and a script can map it back.
#pragma once

#include <string>
#include <string_view>

namespace ririzuv::cli {

inline std::string JsonByteText(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      utf8 += static_cast<char>(b);
    } else {
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

}  // namespace ririzuv::cli
