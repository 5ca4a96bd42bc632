// Writing text as UTF-8: one code point, or 8-bit device bytes each as the character of the same
// code (U+0000-U+00FF, Latin-1), which is lossless and never fails; and telling whether bytes
// already are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ririzuv {

void AppendUtf8(std::string& out, uint32_t code);
std::string Latin1ToUtf8(std::string_view bytes);

// Well-formed UTF-8 as JSON readers take it: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view bytes);

}  // namespace ririzuv
