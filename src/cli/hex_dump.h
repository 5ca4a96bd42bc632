// Sixteen bytes a line: offset, hex, and the printable characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ririzuv::cli {

std::string HexDump(std::span<const uint8_t> bytes);
// Two lower-case hex digits per byte, no separators.
std::string HexString(std::span<const uint8_t> bytes);

}  // namespace ririzuv::cli
