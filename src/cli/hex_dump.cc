/*
 * Formats bytes as text: HexString as unbroken lower-case hex, HexDump as 16-byte lines of offset,
 * upper-case hex and printable ASCII.
 */
#include "cli/hex_dump.h"

#include <cstdio>

namespace ririzuv::cli {

std::string HexString(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 0xF]);
  }
  return s;
}

std::string HexDump(std::span<const uint8_t> bytes) {
  std::string out;
  char line[100];
  for (size_t at = 0; at < bytes.size(); at += 16) {
    // The offset takes at least four hex digits and grows past 0xFFFF.
    int n = std::snprintf(line, sizeof line, "%04zX:", at);
    std::string ascii;
    for (size_t i = at; i < at + 16; ++i) {
      if (i < bytes.size()) {
        n += std::snprintf(line + n, sizeof line - n, " %02X", bytes[i]);
        ascii.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.');
      } else {
        // Pads a short last line with three spaces per missing byte so its ASCII column lines up.
        n += std::snprintf(line + n, sizeof line - n, "   ");
      }
    }
    out += line;
    out += "  |" + ascii + "|\n";
  }
  return out;
}

}  // namespace ririzuv::cli
