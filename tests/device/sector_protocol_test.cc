/*
 * Tests the controller protocol carried by sector reads. A command becomes a frame, and each frame
 * byte is sent as one read. ControllerChannel opens the drive, sends the frame, then polls a reply
 * sector, sleeping 10 ms after each poll, until a status arrives, a limit passes or the cancel
 * flag is set. ChannelTest runs the channel on a scripted drive and a manual clock, so every read
 * and sleep can be checked in order. The last tests fix the pass-through request image and the
 * trace line format.
 */
#include <gtest/gtest.h>

#include "device/controller_channel.h"
#include "device/sector_command_frame.h"
#include "device/tracing_drive_io.h"
#include "device/transport.h"
#include "platform/pass_through_request.h"
#include "support/recording_ui.h"
#include "support/scripted_drive_io.h"

namespace ririzuv {
namespace {

using testing::RecordingUi;
using testing::ScriptedDriveIo;

TEST(SectorCommandFrame, WorkedIdentifyFrame) {
  const auto f = BuildShortFrame(kShortQueryHeader, {0x10, 0xCF, 0xDF, 0xEF});
  const std::vector<uint8_t> expected = {0x43, 0x00, 0x71, 0x00, 0xA7, 0x00, 0xDF,
                                         0x00, 0x00, 0x04, 0xEF, 0xFF, 0x10, 0xCF,
                                         0xDF, 0xEF, 0x1B, 0xDF, 0x38, 0x2E};
  EXPECT_EQ(std::vector<uint8_t>(f.view().begin(), f.view().end()), expected);
  // The CRC covers the 16 bytes before it and is stored high byte first, so 0x1B sits at byte 16.
  EXPECT_EQ(FrameCrc32(f.view().first(16)), 0x1BDF382Eu);
  // Each frame byte becomes one read whose LBA adds a band base to the byte. Bytes 0, 2, 4 and 6
  // are sent as they are (67, 113, 167, 223), bytes 8-11 add 256 (0x04 gives 260), the four
  // command bytes add 512 (0x10 gives 528) and the CRC bytes add 1024 (0x1B gives 1051). The zero
  // bytes 1, 3, 5 and 7 give no read, so 20 bytes make 16 LBAs.
  EXPECT_EQ(FrameLbas(f), (std::vector<uint32_t>{67, 113, 167, 223, 256, 260, 495, 511, 528, 719,
                                                 735, 751, 1051, 1247, 1080, 1070}));
}

TEST(SectorCommandFrame, LongFrameCarriesPayloadAndCrcOverAll144Bytes) {
  std::array<uint8_t, 128> payload{};
  payload[0] = 0xAB;
  payload[127] = 0x01;
  const auto f = BuildLongFrame(kLongHeader, {0x25, 0x01, 0x00, 0x02}, payload);
  const auto lbas = FrameLbas(f);
  // Twelve reads come before the payload, then one read per payload byte in the 768 band, then
  // four CRC reads in the 1024 band. Here the CRC covers all 144 bytes ahead of it.
  ASSERT_EQ(lbas.size(), 144u);
  EXPECT_EQ(lbas[12], 768u + 0xAB);
  EXPECT_EQ(lbas[139], 768u + 0x01);
  const uint32_t crc = FrameCrc32(f.view().first(144));
  EXPECT_EQ(lbas[140], 1024u + (crc >> 24));
  EXPECT_EQ(lbas[143], 1024u + (crc & 0xFF));
}

TEST(SectorCommandFrame, StatusNormalisationAndFlashAddressAndFis) {
  for (uint8_t known : {0x00, 0x10, 0x20, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF})
    EXPECT_EQ(NormalizeControllerStatus(known), known);
  for (uint8_t other : {0x01, 0x21, 0x37, 0xF4, 0xFE})
    EXPECT_EQ(NormalizeControllerStatus(other), 0xF4);

  // The address is shifted right by 7 and written high byte first: 0x1FF80 >> 7 = 0x3FF, which
  // gives 0x03, 0xFF.
  EXPECT_EQ(FlashUnitBytes(0x1FF80), (std::array<uint8_t, 2>{0x03, 0xFF}));
  EXPECT_EQ(FlashUnitBytes(0x7F), (std::array<uint8_t, 2>{0x00, 0x00}));  // low 7 bits dropped

  const auto identify = BuildAtaFis(0xEC);
  EXPECT_EQ(identify[2], 0xEC);
  EXPECT_EQ(identify[3], 0x00);
  // Opcode 0xD0 is not placed directly. Byte 2 becomes 0xB0 and the opcode moves to byte 3, while
  // 0xEC sits in byte 2 with byte 3 left zero.
  const auto smart = BuildAtaFis(0xD0);
  EXPECT_EQ(smart[2], 0xB0);
  EXPECT_EQ(smart[3], 0xD0);
  const std::array<uint8_t, 20> rest = {0x27, 0x80, 0xB0, 0xD0, 0x01, 0x4F, 0xC2, 0xE0, 0, 0,
                                        0,    0,    0x01, 0,    0,    0,    0,    0,    0, 0};
  EXPECT_EQ(smart, rest);
}

class ChannelTest : public ::testing::Test {
 protected:
  ScriptedDriveIo io;
  ManualClock clock;
  RecordingUi ui;
  ControllerChannel channel{io, clock, ui};
  std::array<uint8_t, 512> out{};
};

TEST_F(ChannelTest, QuerySendsFrameThenPollsAndCopiesReply) {
  io.reply = ScriptedDriveIo::Reply(0x20, 1);
  io.silent_polls = 2;
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kDone);
  const auto lbas = io.ReadLbas();
  // 16 frame reads, then (separator, reply) pairs until the third poll sees the reply.
  ASSERT_EQ(lbas.size(), 16u + 6u);
  EXPECT_EQ(lbas[15], 1070u);
  EXPECT_EQ(std::vector<uint32_t>(lbas.begin() + 16, lbas.end()),
            (std::vector<uint32_t>{0x5FFF, 17, 0x5FFF, 17, 0x5FFF, 17}));
  EXPECT_EQ(channel.LastBridgeKind(), 1);
  EXPECT_EQ(out[48], 0x20);
  EXPECT_EQ(io.opens.size(), 1u);
  EXPECT_EQ(io.opens[0].second, DriveAccess::kRead);
  EXPECT_EQ(io.closes, 1);
  EXPECT_GT(ui.pumps, 16);
  EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(30));  // 10 ms after every poll
}

TEST_F(ChannelTest, SeparatorBeforeRepeatedElement) {
  io.reply = ScriptedDriveIo::Reply(0x20);
  DriveHandle h = OpenDriveHandle(io, 1);
  std::array<uint8_t, 128> chunk{};
  EXPECT_EQ(channel.ReadFlashChunk(h, 0, chunk), ControllerResult::kDone);
  // Indices 8-12 are the command reads: 0x20 + 512 = 544, then 513 and 512. The second 512 would
  // repeat the LBA just read, so a 0x5FFF read is put between the two.
  const auto lbas = io.ReadLbas();
  // Command bytes 0x20 0x01 0x00 0x00: the second 512 is preceded by the separator.
  EXPECT_EQ(std::vector<uint32_t>(lbas.begin() + 8, lbas.begin() + 13),
            (std::vector<uint32_t>{544, 513, 512, 0x5FFF, 512}));
}

TEST_F(ChannelTest, UnknownStatusBecomesF4AndOtherStatusesPassThrough) {
  io.reply = ScriptedDriveIo::Reply(0x37);
  EXPECT_EQ(ToByte(channel.QueryControllerOn(1, 0x11, out)), 0xF4);
  io.reply = ScriptedDriveIo::Reply(0xC0);
  EXPECT_EQ(ToByte(channel.QueryControllerOn(1, 0x11, out)), 0xC0);
}

TEST_F(ChannelTest, CountLimitThreeAllowsExactlyFourPolls) {
  EXPECT_EQ(channel.FetchAtaData(0xD0, 0, 1, out), ControllerResult::kOpenFailed);  // no selection
  channel.selection().current_drive = 1;
  EXPECT_EQ(channel.FetchAtaData(0xD0, 0, 1, out), ControllerResult::kNoReply);
  // A count limit of three still lets four reply reads through. After that, LastStatus holds 0xF2.
  EXPECT_EQ(io.CountReads(17), 4);
  EXPECT_EQ(channel.LastStatus(), 0xF2);
}

TEST_F(ChannelTest, MillisecondLimitGivesUpAfterAboutThreeSeconds) {
  // With no reply, the 0x11 query polls at 0, 10, ... 3000 ms. That is 301 reads of LBA 17 and
  // 3010 ms on the clock, counting the sleep after the last poll.
  EXPECT_EQ(channel.QueryControllerOn(1, 0x11, out), ControllerResult::kNoReply);
  EXPECT_EQ(io.CountReads(17), 301);
  EXPECT_EQ(clock.SinceStart(), std::chrono::milliseconds(3010));
  // The identify query waits about one second.
  io.commands.clear();
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kNoReply);
  EXPECT_EQ(io.CountReads(17), 101);
}

TEST_F(ChannelTest, FaultPaths) {
  EXPECT_EQ(channel.QueryControllerOn(5, 0x10, out), ControllerResult::kOpenFailed);

  io.fail_lbas = {735};  // a command read in the middle of the frame
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kCommandReadFailed);
  EXPECT_EQ(io.ReadLbas().back(), 735u);  // nothing sent after the failure
  EXPECT_EQ(io.closes, 1);

  io.fail_lbas = {17};
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kReplyReadFailed);

  io.fail_lbas = {0x5FFF};  // a poll's separator failure is ignored
  io.reply = ScriptedDriveIo::Reply(0x20);
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kDone);
}

// Shutting down must not wait for a whole frame and a 3-second reply wait on a slow device.
TEST_F(ChannelTest, CancelEndsTheExchangeAtTheNextRead) {
  std::atomic<uint8_t> cancel{0};
  channel.set_cancel(&cancel);
  cancel = 1;
  // The flag is checked before each read. A flag that is already set stops the first frame read,
  // which is reported as a command-read failure, and the drive is still closed.
  EXPECT_EQ(channel.QueryControllerOn(1, 0x10, out), ControllerResult::kCommandReadFailed);
  EXPECT_TRUE(io.ReadLbas().empty());
  EXPECT_EQ(io.closes, 1);

  // Cancelled while waiting for the reply: no further polls.
  cancel = 0;
  io.commands.clear();
  // The pump hook runs while the channel waits. It sets the flag once two reply reads have
  // happened, so no third poll follows and far less than the 3-second limit passes.
  ui.on_pump = [&] {
    if (io.CountReads(17) == 2) cancel = 1;
  };
  EXPECT_EQ(channel.QueryControllerOn(1, 0x11, out), ControllerResult::kNoReply);
  EXPECT_EQ(io.CountReads(17), 2);
  EXPECT_LT(clock.SinceStart(), std::chrono::milliseconds(100));
  // Detaching before the local flag goes out of scope keeps the fixture's channel from pointing at
  // a dead object.
  channel.set_cancel(nullptr);
}

TEST_F(ChannelTest, SelectionRuleFollowsDetection) {
  io.openable = {1, 2};
  io.reply = ScriptedDriveIo::Reply(0x20);
  channel.selection().current_drive = 1;
  channel.selection().probed_drive = 2;
  EXPECT_EQ(channel.QueryController(0x17, out), ControllerResult::kDone);
  channel.selection().probing = 1;
  EXPECT_EQ(channel.QueryController(0x17, out), ControllerResult::kDone);
  ASSERT_EQ(io.opens.size(), 2u);
  EXPECT_EQ(io.opens[0].first, 1u);
  EXPECT_EQ(io.opens[1].first, 2u);
}

// Header fields are little-endian: 512 = 0x0200 puts 2 in byte 13, and 3000 = 0x0BB8 gives 0xB8,
// 0x0B. The second argument is stored in bytes 20-23. The READ(10) CDB at byte 28 carries the LBA
// big-endian in bytes 2-5 and the block count in bytes 7-8.
TEST(PassThroughRequest, Read10ImageByteForByte) {
  const auto b = BuildPassThroughRequest(Read10Command(0x5FFF, 1), 0x12345678);
  std::array<uint8_t, 80> expected{};
  expected[0] = 44;
  expected[4] = 1;      // TargetId
  expected[6] = 10;     // CdbLength
  expected[7] = 24;     // SenseInfoLength
  expected[8] = 1;      // DataIn
  expected[13] = 2;     // 512 bytes
  expected[16] = 0xB8;  // 3000
  expected[17] = 0x0B;
  expected[20] = 0x78;
  expected[21] = 0x56;
  expected[22] = 0x34;
  expected[23] = 0x12;
  expected[24] = 48;  // SenseInfoOffset
  const uint8_t cdb[10] = {0x28, 0, 0x00, 0x00, 0x5F, 0xFF, 0, 0, 1, 0};
  std::copy(std::begin(cdb), std::end(cdb), expected.begin() + 28);
  EXPECT_EQ(b, expected);
}

TEST(PassThroughRequest, WriteAndInquiryFields) {
  const auto w = BuildPassThroughRequest(Write10Command(7, 1), 0);
  EXPECT_EQ(w[8], 0);  // data to device
  EXPECT_EQ(w[16] | (w[17] << 8), 1000);
  EXPECT_EQ(w[28], 0x2A);
  const auto q = BuildPassThroughRequest(InquiryCommand(), 0);
  EXPECT_EQ(q[12], 36);
  EXPECT_EQ(q[16], 200);
  EXPECT_EQ(q[28], 0x12);
  EXPECT_EQ(q[32], 36);
}

TEST(TracingDriveIo, OneLinePerCommand) {
  // READ10 and WRITE10 lines give the LBA and block count; INQUIRY has none. The bool chooses ok
  // or fail.
  EXPECT_EQ(TracingDriveIo::Describe(Read10Command(1051, 1), true), "READ10 1051 1 ok");
  EXPECT_EQ(TracingDriveIo::Describe(Write10Command(0, 1), false), "WRITE10 0 1 fail");
  EXPECT_EQ(TracingDriveIo::Describe(InquiryCommand(), true), "INQUIRY ok");
}

}  // namespace
}  // namespace ririzuv
