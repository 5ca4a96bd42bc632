/*
 * Tests FlashAccess read, write and erase through a ControllerChannel over a scripted drive. The
 * fixture's responder decodes each frame's opcode and flash address and records them in seen. It
 * fills the reply data so the tests can see which unit landed where, and it can fail a given
 * address a set number of times. The tests check the retry messages on the RecordingUi, the shared
 * progress counter, and that the drive is opened and closed once per call.
 */
#include "device/flash_access.h"

#include <gtest/gtest.h>

#include <map>

#include "support/recording_ui.h"
#include "support/scripted_drive_io.h"

namespace ririzuv {
namespace {

using testing::RecordingUi;
using testing::ScriptedDriveIo;

// Frame LBAs 8..11 carry the command bytes: opcode, space, unit high, unit low.
uint32_t FrameAddress(const std::vector<uint32_t>& f) {
  // Example: unit bytes 0x00 and 0x01 give unit 1, and 1 * 128 = 0x80, the address of the second
  // 128-byte unit.
  return (((f[10] - 512) << 8) | (f[11] - 512)) * 128;
}
uint8_t FrameOpcode(const std::vector<uint32_t>& f) { return static_cast<uint8_t>(f[8] - 512); }

class SpiFlashTest : public ::testing::Test {
 protected:
  SpiFlashTest() {
    // Reply byte 48 is set to 0x10 while the address still has failures left; the tests then see a
    // failed attempt.
    io.responder = [this](const std::vector<uint32_t>& f) {
      // Drop the separators' effect: the responder sees LBAs without 0x5FFF already.
      const uint32_t address = FrameAddress(f);
      seen.push_back({FrameOpcode(f), address});
      auto reply = ScriptedDriveIo::Reply(0x20);
      // Each attempt on the address uses up one of the failures set for it, so later attempts
      // succeed.
      if (failures[address] > 0) {
        --failures[address];
        reply[48] = 0x10;
      }
      // Data byte i of the unit at address a is a/128 + i. For example, dest[128] is 1 and
      // dest[199] is 1 + 71 = 72.
      for (int i = 0; i < 128; ++i) reply[80 + i] = static_cast<uint8_t>(address / 128 + i);
      return reply;
    };
  }

  ScriptedDriveIo io;
  ManualClock clock;
  RecordingUi ui;
  ControllerChannel channel{io, clock, ui};
  std::atomic<uint32_t> progress{0};
  FlashAccess flash{channel, progress};
  std::map<uint32_t, int> failures;
  std::vector<std::pair<uint8_t, uint32_t>> seen;
  // Most tests use this target: one enclosure, with drive 1 as the locked drive.
  FlashTarget locked{.enclosure_count = 1, .upgrade_lock = 0, .locked_drive = 1};
};

TEST_F(SpiFlashTest, ReadWalksUnitsAndCountsProgress) {
  std::vector<uint8_t> dest(200, 0xEE);
  ASSERT_TRUE(flash.ReadSPI(locked, 0, 200, dest));
  // 200 bytes need two 128-byte units, at addresses 0 and 0x80, and progress counts finished
  // units.
  EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, uint32_t>>{{0x20, 0}, {0x20, 0x80}}));
  EXPECT_EQ(progress, 2u);
  EXPECT_EQ(dest[0], 0);
  EXPECT_EQ(dest[128], 1);   // second unit's data
  EXPECT_EQ(dest[199], 72);  // only `length` bytes are copied out
  EXPECT_EQ(io.closes, 1);
}

// A length of zero still opens and closes the drive once, but it sends no frame and adds no
// progress.
TEST_F(SpiFlashTest, LengthZeroOpensAndClosesOnly) {
  std::vector<uint8_t> dest;
  EXPECT_TRUE(flash.ReadSPI(locked, 0, 0, dest));
  EXPECT_EQ(io.opens.size(), 1u);
  EXPECT_EQ(io.closes, 1);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(progress, 0u);
}

TEST_F(SpiFlashTest, RetriedUnitLeavesItsLastAttemptMessage) {
  // Unit 0x80 fails twice, then succeeds, so it is sent three times, plus once for unit 0, making
  // four frames. Panel 4 keeps the last retry message.
  failures[0x80] = 2;
  std::vector<uint8_t> dest(256);
  ASSERT_TRUE(flash.ReadSPI(locked, 0, 256, dest));
  EXPECT_EQ(ui.panels[4], "ReadSPI fail 2 times, Address = 0080");
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(progress, 2u);
}

// Every attempt fails. The panel shows nine numbered retry messages and then a final give-up text,
// progress stays at 0, and the drive is still closed.
TEST_F(SpiFlashTest, WriteFailingNineTimesGivesUp) {
  failures[0] = 100;
  std::vector<uint8_t> src(128, 0x11);
  EXPECT_FALSE(flash.WriteSPI(locked, 0, 128, src));
  std::vector<std::string> texts;
  for (auto& [panel, text] : ui.panel_history) texts.push_back(text);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "WriteSPI fail1 times, Address = 0000");
  EXPECT_EQ(texts[8], "WriteSPI fail9 times, Address = 0000");
  EXPECT_EQ(texts[9], "WriteSPI fail, Address = 0000");
  EXPECT_EQ(io.closes, 1);
  EXPECT_EQ(progress, 0u);
}

// 0x12000 bytes in 0x1000-byte blocks make 18 erase frames with opcode 0x23, one per block in
// order.
TEST_F(SpiFlashTest, EraseWalksBlocks) {
  ASSERT_TRUE(flash.EraseSPI(locked, 0, 0x12000));
  ASSERT_EQ(seen.size(), 18u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, 0x23);
    EXPECT_EQ(seen[i].second, i * 0x1000);
  }
  EXPECT_EQ(progress, 18u);
}

// Frame LBAs 12..139 carry the 128 payload bytes. After the 3 source bytes, the rest of the unit
// is 0xFF.
TEST_F(SpiFlashTest, WritePadsTheFinalUnitWithErasedBytes) {
  std::vector<uint32_t> payload_lbas;
  io.responder = [&](const std::vector<uint32_t>& f) {
    payload_lbas.assign(f.begin() + 12, f.begin() + 140);
    return ScriptedDriveIo::Reply(0x20);
  };
  std::vector<uint8_t> src = {0x01, 0x02, 0x03};
  ASSERT_TRUE(flash.WriteSPI(locked, 0x100, 3, src));
  // Payload LBAs are 768 + byte; equal neighbours were separated on the wire, not here.
  ASSERT_EQ(payload_lbas.size(), 128u);
  EXPECT_EQ(payload_lbas[0], 768u + 1);
  EXPECT_EQ(payload_lbas[2], 768u + 3);
  EXPECT_EQ(payload_lbas[3], 768u + 0xFF);
  EXPECT_EQ(payload_lbas[127], 768u + 0xFF);
}

// An empty target, two enclosures, or a locked drive outside the valid range each fail with their
// own panel text and message.
TEST_F(SpiFlashTest, TargetChecks) {
  std::vector<uint8_t> src(128);
  EXPECT_FALSE(flash.WriteSPI(FlashTarget{}, 0, 128, src));
  EXPECT_EQ(ui.panels[4], "Device not found!!!");
  EXPECT_EQ(ui.messages.back().text, "No Device found !");
  EXPECT_EQ(ui.messages.back().caption, "Message");

  EXPECT_FALSE(flash.EraseSPI(FlashTarget{.enclosure_count = 2}, 0, 4096));
  EXPECT_EQ(ui.panels[4], "No Upgrade Mode!!!");
  EXPECT_EQ(ui.messages.back().text, "No Upgrade Mode !");
  EXPECT_TRUE(io.opens.empty());  // refused before opening anything

  FlashTarget bad_drive = locked;
  bad_drive.locked_drive = 7;
  EXPECT_FALSE(flash.EraseSPI(bad_drive, 0, 4096));
  EXPECT_EQ(ui.messages.back().text, "Invalid Drive");
  EXPECT_EQ(ui.messages.back().caption, "");

  // A detection run reads the drive being probed, with no lock.
  io.openable = {3};
  std::vector<uint8_t> dest(128);
  EXPECT_TRUE(flash.ReadSPI(FlashTarget{.probing = true, .probed_drive = 3}, 0, 128, dest));
}

// Addresses are upper-case hex padded to four digits, and wider values keep all their digits.
TEST(FlashAddressText, AtLeastFourUpperCaseDigits) {
  EXPECT_EQ(FlashAddressText(0), "0000");
  EXPECT_EQ(FlashAddressText(0xF80), "0F80");
  EXPECT_EQ(FlashAddressText(0x1F000), "1F000");
  EXPECT_EQ(FlashAddressText(0x10000), "10000");
}

}  // namespace
}  // namespace ririzuv
