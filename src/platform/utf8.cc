/*
 * Encodes code points as UTF-8 and checks byte strings for well-formed UTF-8. IsUtf8 walks one
 * sequence at a time: the lead byte fixes the length, the first continuation byte must fall in a
 * range, and the rest must be 10xxxxxx.
 */
#include "platform/utf8.h"

namespace ririzuv {

// The length follows the code's size. U+00E9 is below 0x800, so it becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  // Each byte becomes one or two output bytes, so the input size is a lower bound.
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t follow = 0;
    // The range the first continuation byte must lie in; it rules out the overlong forms, the
    // surrogates and the code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Needs `follow` bytes after the lead. E2 82 at the very end has 2 bytes left with follow 2,
    // so it is cut short.
    if (bytes.size() - i <= follow) return false;
    for (size_t k = 1; k <= follow; ++k) {
      const auto n = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (n < low || n > high) : (n & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

}  // namespace ririzuv
