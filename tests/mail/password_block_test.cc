/*
 * Checks the password block: a password of up to 15 characters, a mask byte and the login switch
 * round-trip through EncodePasswordBlock and DecodePasswordBlock. A block whose check byte or
 * length is wrong decodes as "ErrorFormat" with kPasswordDamaged.
 */
#include "mail/password_block.h"

#include <gtest/gtest.h>

namespace ririzuv::mail {
namespace {

TEST(PasswordBlockTest, RoundTripsPasswordAndSwitch) {
  struct Case {
    std::string password;
    uint8_t mask;
    bool login;
  };
  for (const Case& c :
       {Case{"", 0x00, false}, Case{"", 0xA5, true}, Case{"fifteen-chars!!", 0x00, true},
        Case{"fifteen-chars!!", 0xFF, false}, Case{"\xE9t\xE9", 0x3C, true}}) {
    const PasswordBlock block = EncodePasswordBlock(c.password, c.mask, c.login);
    const DecodedPassword d = DecodePasswordBlock(block);
    EXPECT_EQ(d.text, c.password);
    EXPECT_EQ(d.state, c.login ? kPasswordValidLoginOn : kPasswordValidLoginOff);
    EXPECT_EQ(d.mask, c.mask);
  }
}

TEST(PasswordBlockTest, EmptyPasswordIsSixteenFillerBytes) {
  const PasswordBlock block = EncodePasswordBlock("", 0, false);
  // Unused password bytes hold their own index, scrambled with a key that repeats every eight
  // bytes (i & 7).
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(block[i], i ^ PasswordScrambleKey[i & 7]) << i;
  // Byte 17 is checked against the sum of the unscrambled bytes, so the filler alone gives 120.
  EXPECT_EQ(block[17], 120);  // 0 + 1 + ... + 15
}

TEST(PasswordBlockTest, LongerPasswordKeepsFifteenCharacters) {
  // Nineteen characters go in; only the first fifteen survive the round trip.
  EXPECT_EQ(DecodePasswordBlock(EncodePasswordBlock("0123456789abcdefXYZ", 7, false)).text,
            "0123456789abcde");
}

TEST(PasswordBlockTest, DamagedBlockLoadsAsErrorFormatWithLoginOff) {
  PasswordBlock block = EncodePasswordBlock("secret", 0x11, true);
  block[17] ^= 0x06;  // neither the plain nor the login form of the check
  const DecodedPassword damaged = DecodePasswordBlock(block);
  EXPECT_EQ(damaged.text, "ErrorFormat");
  EXPECT_EQ(damaged.state, kPasswordDamaged);

  // Seventeen bytes stop just before the check byte, and both this block and an empty one decode
  // as damaged.
  const std::vector<uint8_t> short_block(block.begin(), block.begin() + 17);
  EXPECT_EQ(DecodePasswordBlock(short_block).state, kPasswordDamaged);
  EXPECT_EQ(DecodePasswordBlock({}).text, "ErrorFormat");
}

}  // namespace
}  // namespace ririzuv::mail
