/*
 * Encodes and decodes the 18-byte stored password block. Each of the 16 slots holds a per-slot
 * value XORed with the mask and with the repeating eight-byte key. The check byte is the byte sum
 * of the slot values XORed with the mask, with bit 0 flipped when login is on. Decoding tells the
 * two login states apart by which comparison matches.
 */
#include "mail/password_block.h"

namespace ririzuv::mail {
namespace {

constexpr size_t kMaskOffset = 16;
constexpr size_t kCheckOffset = 17;
constexpr size_t kScrambledBytes = 16;

}  // namespace

PasswordBlock EncodePasswordBlock(std::string_view password, uint8_t mask, bool login) {
  const size_t length = std::min(password.size(), kMaxPasswordLength);
  PasswordBlock block{};
  block[kMaskOffset] = mask;
  uint8_t sum = 0;
  for (size_t i = 0; i < kScrambledBytes; ++i) {
    // Past the end the slot index itself is stored, so the terminating zero decodes from it.
    const uint8_t v = i < length ? static_cast<uint8_t>(static_cast<uint8_t>(password[i]) + i)
                                 : static_cast<uint8_t>(i);
    block[i] = mask ^ v ^ PasswordScrambleKey[i & 7];
    sum = static_cast<uint8_t>(sum + v);
  }
  block[kCheckOffset] = static_cast<uint8_t>(sum ^ mask ^ (login ? 1 : 0));
  return block;
}

DecodedPassword DecodePasswordBlock(std::span<const uint8_t> stored) {
  DecodedPassword out;
  if (stored.size() != kPasswordBlockSize) {
    out.text = kErrorFormat;
    return out;
  }
  const uint8_t mask = stored[kMaskOffset];
  out.mask = mask;
  uint8_t sum = 0;
  std::string plain;
  bool ended = false;
  for (size_t i = 0; i < kScrambledBytes; ++i) {
    const uint8_t b = stored[i] ^ mask ^ PasswordScrambleKey[i & 7];
    sum = static_cast<uint8_t>(sum + b);
    const uint8_t p = static_cast<uint8_t>(b - i);
    // Collecting stops at the first slot whose value equals its index, but the sum still covers
    // all 16 slots.
    if (p == 0) ended = true;
    if (!ended) plain += static_cast<char>(p);
  }
  const uint8_t check = stored[kCheckOffset];
  if ((sum ^ mask) == check) {
    out.state = kPasswordValidLoginOff;
  } else if ((sum ^ mask ^ check) == 1) {
    out.state = kPasswordValidLoginOn;
  } else {
    out.text = kErrorFormat;
    return out;
  }
  out.text = std::move(plain);
  return out;
}

}  // namespace ririzuv::mail
