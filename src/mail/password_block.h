// The stored form of the SMTP password and the login switch: 16 scrambled bytes, the mask byte
// and a check byte. Scrambling only keeps the password from being read at a glance; the settings
// file itself is what protects it (mode 0600).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ririzuv::mail {

inline constexpr size_t kPasswordBlockSize = 18;
inline constexpr size_t kMaxPasswordLength = 15;
using PasswordBlock = std::array<uint8_t, kPasswordBlockSize>;

// Fixed for the life of the product: changing it would make every stored password unreadable.
inline constexpr std::array<uint8_t, 8> PasswordScrambleKey = {0x5A, 0x13, 0xC7, 0x2E,
                                                               0x91, 0x6B, 0xF4, 0x08};

// PasswordState: what the check byte said.
inline constexpr uint8_t kPasswordValidLoginOff = 0;
inline constexpr uint8_t kPasswordValidLoginOn = 1;
inline constexpr uint8_t kPasswordDamaged = 2;
inline constexpr char kErrorFormat[] = "ErrorFormat";

struct DecodedPassword {
  std::string text;  // "ErrorFormat" when the block failed its check
  uint8_t state = kPasswordDamaged;
  uint8_t mask = 0;  // the block's mask byte, reused by the next save
};

// Only the first 15 bytes of `password` are kept.
[[nodiscard]] PasswordBlock EncodePasswordBlock(std::string_view password, uint8_t mask,
                                                bool login);
// A block of the wrong size counts as damaged.
[[nodiscard]] DecodedPassword DecodePasswordBlock(std::span<const uint8_t> stored);

}  // namespace ririzuv::mail
