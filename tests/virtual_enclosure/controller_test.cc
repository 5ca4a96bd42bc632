// The emulated controller through the host's own channel: every reply a command gets, and the
// strictness that makes host bugs visible.
#include <gtest/gtest.h>

#include <algorithm>

#include "virtual_enclosure/flash_image.h"
#include "virtual_enclosure/rig.h"

namespace ririzuv::virtual_enclosure {
namespace {

using testing::AtaText;
using testing::BigEndian;
using testing::IsReply;
using testing::LittleEndian;
using testing::QueryLbas;
using testing::Rig;
using testing::WithSeparators;

// Sub-command 0x11 on drive 1, the mirroring enclosure of the default scenario. Each field of the
// identification reply is checked at its fixed offset: AtaText undoes the pair swap of ATA text,
// and LittleEndian reads the capacity.
TEST(ControllerTest, IdentificationReplyCarriesRevisionNameAndCapacity) {
  Rig rig;
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  const auto& r = rig.reply;
  EXPECT_EQ(BridgeKindOfReply(r), 0);
  EXPECT_EQ(r[48], 0x20);
  EXPECT_EQ(AtaText(r, 88, 8), "140520.1");
  // Byte 91 is the third revision character in ATA order. Its bit 0x10 set means normal port
  // order, and the next test clears it by swapping the ports.
  EXPECT_TRUE(r[91] & 0x10) << "normal port order";
  // Bytes 124 and 125 are both zero only on a hybrid enclosure, as the hybrid test below shows.
  EXPECT_NE(r[124] | r[125], 0) << "not hybrid";
  EXPECT_EQ(AtaText(r, 160, 40), "Virtual Dual Bay RAID                   ");
  // 1953525168 is the default mirror member's capacity, stored here as six little-endian bytes.
  EXPECT_EQ(LittleEndian(r, 200, 6), 1953525168u);

  // 0x10 answers the same identification.
  const auto first = r;
  // first was copied before this query overwrites rig.reply, which r refers to, so the equality
  // compares two separate replies.
  ASSERT_EQ(rig.Query(1, 0x10), ControllerResult::kDone);
  EXPECT_EQ(rig.reply, first);

  // The JBOD enclosure answers with the other signature pair and no product name.
  ASSERT_EQ(rig.Query(2, 0x11), ControllerResult::kDone);
  // Drive 2 is the JBOD enclosure. Both the reply's own signatures and the channel's record of the
  // last bridge kind must say kind 1.
  EXPECT_EQ(BridgeKindOfReply(rig.reply), 1);
  EXPECT_EQ(rig.channel.LastBridgeKind(), 1);
  // A zero first byte of the 40-byte name field means an empty product name.
  EXPECT_EQ(rig.reply[160], 0);
}

// The scenario is edited before the Rig is built from it. Swapping ports on drive 1 clears bit
// 0x10 of byte 91, and marking drive 2 as not an enclosure changes revision bytes 92 and 93.
TEST(ControllerTest, PortOrderAndNotAnEnclosureShowInTheRevisionBytes) {
  Scenario s = DefaultScenario();
  s.drives[1].enclosure.state.ports_swapped = true;
  s.drives[2].enclosure.state.not_enclosure = true;
  Rig rig(s);
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  EXPECT_FALSE(rig.reply[91] & 0x10);
  ASSERT_EQ(rig.Query(2, 0x11), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[92], 0x50);
  EXPECT_EQ(rig.reply[93], 0x00);
}

// Hybrid fields sit at fixed reply offsets: temperature at 127, fan speed big-endian at 128..129,
// the period at 131, the countdown at 132..135, unit hours in the low bits of 134, and the period
// values from 136.
TEST(ControllerTest, HybridReplyCarriesFanTemperatureAndSchedule) {
  Scenario s = DefaultScenario();
  HybridState& h = s.drives[1].enclosure.state.hybrid;
  h.hybrid = true;
  h.temperature = 44;
  h.fan_rpm = 0x0A5B;
  h.unit_hours = 12;
  h.period_values = {2, 14, 60};
  h.period = 14;
  // 604875 s splits into 1 whole week in byte 135 and 75 s left over. The two bytes at 132 report
  // that remainder as 7, so it counts in 10 s steps with the half step dropped.
  h.backup_due = std::chrono::seconds(7 * 24 * 3600 + 75);  // one week and 7.5 steps
  Rig rig(s);
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  const auto& r = rig.reply;
  EXPECT_EQ(r[124], 0);
  EXPECT_EQ(r[125], 0);
  EXPECT_EQ(r[127], 44);
  EXPECT_EQ(r[128], 0x0A);
  EXPECT_EQ(r[129], 0x5B);
  EXPECT_EQ(r[131], 14);
  EXPECT_EQ(BigEndian(r, 132, 2), 7u);
  EXPECT_EQ(r[135], 1);
  // unit_hours 12 sits in the low bits of byte 134, below 0xA0.
  EXPECT_EQ(r[134], 0xA0 | 12);
  EXPECT_EQ(r[136], 2);
  EXPECT_EQ(r[137], 14);
  EXPECT_EQ(r[138], 60);

  // 0x75 picks the third period value; the countdown starts over from a full period.
  ASSERT_EQ(rig.Query(1, 0x75), ControllerResult::kDone);
  EXPECT_EQ(rig.io.Enclosure(1)->hybrid.period, 60);
  // r still refers to rig.reply, so the checks that follow read this fresh reply.
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  const int64_t left_s = 60 * 12 * 3600 - 1;  // the query's own polling took a few ms
  EXPECT_EQ(r[135], left_s / (7 * 24 * 3600));
  ASSERT_EQ(rig.Query(1, 0x72), ControllerResult::kDone);
  EXPECT_EQ(rig.io.Enclosure(1)->hybrid.period, 0);
  // Without the hybrid board there is no schedule to set.
  EXPECT_EQ(ToByte(rig.Query(2, 0x73)), 0xC0);
}

// Sub-command 0x17 returns one 76-byte record per port, at 84 and 160. Each record has a state
// byte, the model at +4, the serial at +44 and a six-byte big-endian capacity at +70. Byte 80
// holds the array mode.
TEST(ControllerTest, MemberReplyHasOneRecordPerPort) {
  Rig rig;
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[80], 2) << "mirroring";
  for (size_t o : {84u, 160u}) {
    EXPECT_EQ(rig.reply[o], 0);
    EXPECT_EQ(AtaText(rig.reply, o + 4, 40).substr(0, 20), "VD-2000 Virtual Disk");
    EXPECT_EQ(BigEndian(rig.reply, o + 70, 6), 1953525168u);
  }
  // The two serials differ, which tells the port records apart.
  EXPECT_EQ(AtaText(rig.reply, 84 + 44, 20), "VDSN2000A0001       ");
  EXPECT_EQ(AtaText(rig.reply, 160 + 44, 20), "VDSN2000A0002       ");

  ASSERT_EQ(rig.Query(2, 0x17), ControllerResult::kDone);
  // The JBOD's single disk reports its own capacity, 976773168, in the first record.
  EXPECT_EQ(rig.reply[80], 0) << "JBOD";
  EXPECT_EQ(rig.reply[84], 0);
  EXPECT_EQ(BigEndian(rig.reply, 84 + 70, 6), 976773168u);
  EXPECT_EQ(rig.reply[160], 0xFF) << "HDD2 absent";
}

// The rebuild tuple is set on drive 1 before the Rig is built. Sub-command 0x15 then reports the
// array state at 84, the total at 94 as six big-endian bytes, and the rebuilt amount at 119 as
// five.
TEST(ControllerTest, ArrayReplyReportsRebuildProgress) {
  Scenario s = DefaultScenario();
  s.drives[1].enclosure.state.rebuild = {true, 1, 25.0, 0.5, {}};
  Rig rig(s);
  ASSERT_EQ(rig.Query(1, 0x15), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[84], 2);
  const uint64_t total = BigEndian(rig.reply, 94, 6);
  EXPECT_EQ(total, 1953525168u);
  // With the tuple's 25.0, rebuilt × 100 / 1953525168 truncates to 25.
  EXPECT_EQ(BigEndian(rig.reply, 119, 5) * 100 / total, 25u);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[160], 1) << "the rebuilt port reports state 1";
}

// LBA 17 acts as ordinary storage, reading zeros and then what was written, until a query leaves a
// reply there. Reading the next preamble 67, 113, 167, 223 brings the disk data back.
TEST(ControllerTest, Sector17IsPlainDataUntilAReplyAndAgainWhenAFrameStarts) {
  Rig rig;
  EXPECT_EQ(rig.Sector17(1), (std::array<uint8_t, 512>{}));
  std::array<uint8_t, 512> data{};
  data.fill(0x5A);
  {
    // The block limits the read-write handle to the write itself.
    DriveHandle h = OpenDriveHandle(rig.io, 1, DriveAccess::kReadWrite);
    ASSERT_TRUE(WriteSectors(h, 17, data, 1));
  }
  EXPECT_EQ(rig.Sector17(1), data);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_TRUE(IsReply(rig.Sector17(1)));
  rig.ReadLbas(1, {67, 113, 167, 223});
  EXPECT_EQ(rig.Sector17(1), data);
}

// A kernel's own reads (partition scan, read-ahead) are several sectors long; only single-sector
// reads are protocol elements, and the reply belongs to a single-sector read of LBA 17.
TEST(ControllerTest, MultiSectorReadsAreDiskTrafficNotProtocol) {
  Rig rig;
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  std::array<uint8_t, 8 * 512> bulk{};
  // The query is later split at index 8 so a bulk read can land exactly where the frame expects
  // its next element.
  const std::vector<uint32_t> lbas = QueryLbas(0x17);

  // Interrupting a frame with a bulk read loses it, even at an LBA the frame expects next.
  rig.ReadLbas(1, {lbas.begin(), lbas.begin() + 8});
  // An eight-sector read at lbas[8] is not taken as that element. The single reads that follow
  // arrive out of place, so the frame is abandoned once and no command runs.
  ASSERT_TRUE(ReadSectors(h, lbas[8], bulk, 8));
  rig.ReadLbas(1, {lbas.begin() + 8, lbas.end()});
  EXPECT_EQ(rig.io.Log(1)->frames_abandoned, 1u);
  EXPECT_TRUE(rig.io.Log(1)->commands.empty());

  // A bulk read at the preamble's first LBA starts nothing.
  ASSERT_TRUE(ReadSectors(h, 67, bulk, 8));
  rig.ReadLbas(1, {lbas.begin() + 1, lbas.end()});
  EXPECT_TRUE(rig.io.Log(1)->commands.empty());

  // A complete frame is answered; a bulk read over LBA 17 sees disk data, not the reply, and
  // leaves the reply in place for the single-sector poll.
  rig.ReadLbas(1, lbas);
  ASSERT_EQ(rig.io.Log(1)->commands.size(), 1u);
  // Sectors 16..23 cover 17. A bulk read sees the disk, which is all zeros in the default
  // scenario, while a single-sector read still sees the reply.
  ASSERT_TRUE(ReadSectors(h, 16, bulk, 8));
  EXPECT_TRUE(std::all_of(bulk.begin(), bulk.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(IsReply(rig.Sector17(1)));
}

// Flipping the low bit of the last LBA breaks the CRC. The frame still completes, so it is counted
// as rejected and its 20 bytes are kept, but no command runs. Byte 12 of those bytes is the
// sub-command 0x17.
TEST(ControllerTest, WrongCrcGetsNoReplyAndIsRecorded) {
  Rig rig;
  std::vector<uint32_t> lbas = QueryLbas(0x17);
  lbas.back() ^= 0x01;
  rig.ReadLbas(1, lbas);
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  EXPECT_EQ(rig.channel.PollSectorReply(h, 3), ControllerResult::kNoReply);
  const auto log = rig.io.Log(1);
  EXPECT_EQ(log->crc_rejected, 1u);
  EXPECT_TRUE(log->commands.empty());
  ASSERT_EQ(log->last_crc_rejected.size(), 20u);
  EXPECT_EQ(log->last_crc_rejected[12], 0x17);
}

// The trailing 00 00 command bytes give two equal neighbouring LBAs, which count as one element
// when no separator lies between them, so the frame never completes and is abandoned.
// WithSeparators inserts kSeparatorLba between equal neighbours, and the same frame is then
// answered.
TEST(ControllerTest, HostThatForgetsTheSeparatorGetsNoReply) {
  Rig rig;
  // Flash read at address 0: its command bytes end 00 00.
  const auto frame = BuildShortFrame(kShortQueryHeader, {0x20, 0x01, 0x00, 0x00});
  rig.ReadLbas(1, FrameLbas(frame));
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  EXPECT_EQ(rig.channel.PollSectorReply(h, 3), ControllerResult::kNoReply);
  EXPECT_EQ(rig.io.Log(1)->frames_abandoned, 1u);

  rig.ReadLbas(1, WithSeparators(FrameLbas(frame)));
  EXPECT_EQ(rig.channel.PollSectorReply(h, 3), ControllerResult::kDone);
}

// The unknown sub-command 0x42 still gets a reply with valid signatures, but its status is 0xC0.
// An erase sent with the query header gets 0xC0 too, although the command log shows it received
// with opcode 0x23.
TEST(ControllerTest, UnknownCommandsAndWrongFrameClassesGetAnErrorStatus) {
  Rig rig;
  EXPECT_EQ(ToByte(rig.Query(1, 0x42)), 0xC0);
  EXPECT_EQ(rig.reply[48], 0xC0);
  EXPECT_TRUE(IsReply(rig.reply));
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  // An erase sent in the query class.
  rig.ReadLbas(
      1, WithSeparators(FrameLbas(BuildShortFrame(kShortQueryHeader, {0x23, 0x01, 0x00, 0x20}))));
  EXPECT_EQ(ToByte(rig.channel.PollSectorReply(h, 3)), 0);
  EXPECT_EQ(rig.channel.LastStatus(), 0xC0);
  EXPECT_EQ(rig.io.Log(1)->commands.back().opcode, 0x23);
}

// The image's version and product bytes at 28..33 of this chunk must equal identification bytes
// 88..93. Chunk offset 21 is image address 0x80 + 21 = 149, the flash type.
TEST(ControllerTest, FlashReadsThePlausibleImage) {
  Rig rig;
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  std::array<uint8_t, 128> chunk{};
  ASSERT_EQ(rig.channel.ReadFlashChunk(h, 0x80, chunk), ControllerResult::kDone);
  EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "ZAZE");
  EXPECT_EQ(chunk[4], 0xEF);
  EXPECT_EQ(chunk[19], 0x84);
  EXPECT_EQ(chunk[149 - 128], 0x12) << "flash type";
  // Version and product codes match the identification bytes 88..93.
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  EXPECT_TRUE(std::equal(chunk.begin() + 28, chunk.begin() + 34, rig.reply.begin() + 88));

  // The flash is 512 KiB. A chunk starting at 512 × 1024 gets status 0xD0, while the last whole
  // chunk, at 512 × 1024 − 128, reads normally.
  EXPECT_EQ(ToByte(rig.channel.ReadFlashChunk(h, 512 * 1024, chunk)), 0xD0);
  EXPECT_EQ(rig.channel.ReadFlashChunk(h, 512 * 1024 - 128, chunk), ControllerResult::kDone);
}

// Programming without an erase can only clear bits, so each byte becomes old AND new and one NOR
// violation is counted. Erasing through 0x1F80 sets the whole 4 KiB block 0x1000..0x1FFF to 0xFF
// and leaves 0xFFF and 0x2000 untouched. The same program after the erase then reads back exactly.
TEST(ControllerTest, FlashHasNorSemantics) {
  Rig rig;
  DriveHandle h = OpenDriveHandle(rig.io, 1, DriveAccess::kReadWrite);
  std::array<uint8_t, 128> data{};
  // i × 7, truncated to a byte, gives a pattern with varied bits, so the AND with the old image is
  // visible.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const auto before = rig.io.FlashContents(1);

  // Programming over the image without an erase: only bits can clear, and it is noticed.
  ASSERT_EQ(rig.channel.WriteFlashChunk(h, 0x1080, data), ControllerResult::kDone);
  auto flash = rig.io.FlashContents(1);
  for (size_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(flash[0x1080 + i], before[0x1080 + i] & data[i]);
  }
  EXPECT_EQ(rig.io.NorViolations(1), 1u);

  ASSERT_EQ(rig.channel.EraseFlashBlock(h, 0x1F80), ControllerResult::kDone);
  flash = rig.io.FlashContents(1);
  EXPECT_TRUE(std::all_of(flash.begin() + 0x1000, flash.begin() + 0x2000,
                          [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(flash[0xFFF], before[0xFFF]);
  EXPECT_EQ(flash[0x2000], before[0x2000]);

  ASSERT_EQ(rig.channel.WriteFlashChunk(h, 0x1080, data), ControllerResult::kDone);
  std::array<uint8_t, 128> back{};
  ASSERT_EQ(rig.channel.ReadFlashChunk(h, 0x1080, back), ControllerResult::kDone);
  EXPECT_EQ(back, data);
  EXPECT_EQ(rig.io.NorViolations(1), 1u) << "a program after an erase is clean";
}

// Issues ATA command ata on the selected drive's port, then fetches chunks 1..4. Each chunk is 128
// bytes taken from offset 80 of its reply and placed at (chunk − 1) × 128, making a 512-byte
// block. Byte 76 holds 0xB1 for the issue and 0xB2 for each fetch, and byte 77 echoes the command.
std::array<uint8_t, 512> FetchAta(Rig& rig, uint8_t ata, uint8_t port) {
  std::array<uint8_t, 512> block{};
  EXPECT_EQ(rig.channel.IssueAtaCommand(ata, port, rig.reply), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[76], 0xB1);
  EXPECT_EQ(rig.reply[77], ata);
  for (uint8_t chunk = 1; chunk <= 4; ++chunk) {
    EXPECT_EQ(rig.channel.FetchAtaData(ata, port, chunk, rig.reply), ControllerResult::kDone);
    EXPECT_EQ(rig.reply[76], 0xB2);
    EXPECT_EQ(rig.reply[77], ata);
    std::copy_n(rig.reply.begin() + 80, 128, block.begin() + (chunk - 1) * 128);
  }
  return block;
}

// The byte sum wraps modulo 256. ATA identify and SMART blocks carry a final checksum byte that
// makes this sum zero.
uint8_t Sum(const std::array<uint8_t, 512>& block) {
  uint8_t sum = 0;
  for (uint8_t b : block) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

TEST(ControllerTest, AtaRelayReturnsIdentifyAndSmartOfTheMemberDisk) {
  Rig rig;
  // The relay works on the channel's selected drive, so the selection is set before any command.
  rig.channel.selection().current_drive = 1;
  // Port 1 yields serial VDSN2000A0002, the same disk as the member reply's second record.
  const auto identify = FetchAta(rig, 0xEC, 1);
  EXPECT_EQ(LittleEndian(identify, 212, 2), 0x4000u) << "word 106";
  EXPECT_EQ(AtaText(identify, 54, 40).substr(0, 20), "VD-2000 Virtual Disk");
  EXPECT_EQ(AtaText(identify, 20, 20), "VDSN2000A0002       ");
  EXPECT_EQ(LittleEndian(identify, 200, 8), 1953525168u) << "words 100-103";
  EXPECT_EQ(identify[510], 0xA5);
  EXPECT_EQ(Sum(identify), 0);

  const auto data = FetchAta(rig, 0xD0, 0);
  EXPECT_EQ(LittleEndian(data, 0, 2), 0x0010u);
  EXPECT_NE(data[2], 0) << "first attribute";
  EXPECT_EQ(Sum(data), 0);
  const auto thresholds = FetchAta(rig, 0xD1, 0);
  // Data and threshold tables must list the same attribute in the same slot.
  EXPECT_EQ(thresholds[2], data[2]) << "same attribute ids at the same positions";
  EXPECT_EQ(Sum(thresholds), 0);
}

// Port 1 of drive 2 is absent, so issuing and fetching there both give 0xE0. A fetch for a command
// other than the one issued also gets 0xE0, and chunk 5 is past the four chunks, giving 0xD0.
TEST(ControllerTest, AtaRelayRefusesAbsentDisksAndFetchesWithoutAResult) {
  Rig rig;
  rig.channel.selection().current_drive = 2;
  EXPECT_EQ(ToByte(rig.channel.IssueAtaCommand(0xEC, 1, rig.reply)), 0xE0);
  EXPECT_EQ(rig.reply[76], 0xB1);
  EXPECT_EQ(ToByte(rig.channel.FetchAtaData(0xEC, 1, 1, rig.reply)), 0xE0);
  ASSERT_EQ(rig.channel.IssueAtaCommand(0xEC, 0, rig.reply), ControllerResult::kDone);
  EXPECT_EQ(ToByte(rig.channel.FetchAtaData(0xD0, 0, 1, rig.reply)), 0xE0) << "other command";
  EXPECT_EQ(ToByte(rig.channel.FetchAtaData(0xEC, 0, 5, rig.reply)), 0xD0) << "no chunk 5";
}

// Drive 0 is a plain disk, so a query gets no reply and no protocol log exists for it. Drive 5 is
// absent: opening it fails with ENOENT but still names the device.
TEST(ControllerTest, PlainAndAbsentDrives) {
  Rig rig;
  EXPECT_EQ(rig.Query(0, 0x10), ControllerResult::kNoReply);
  EXPECT_FALSE(rig.io.Log(0).has_value());
  const DriveOpenResult absent = rig.io.Open(5, DriveAccess::kRead);
  EXPECT_FALSE(absent.ok());
  EXPECT_EQ(absent.error, ENOENT);
  EXPECT_EQ(absent.device, "virtual drive 5");

  DriveHandle h = OpenDriveHandle(rig.io, 1);
  std::array<uint8_t, 36> inquiry{};
  ASSERT_TRUE(InquiryDevice(h, inquiry));
  // Inquiry bytes 8..23 are the vendor field and the first half of the product field.
  EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 24), "VIRTENCLDual Bay");
}

// With a 45 ms execution delay, sector 17 shows no reply right after the frame. A poll with a
// large budget then succeeds, and the manual clock must have moved 40 to 60 ms, a window around
// the delay that leaves room for the polling steps.
TEST(ControllerTest, ExecutionDelayHoldsTheReplyBack) {
  Scenario s = DefaultScenario();
  s.drives[1].enclosure.execution_delay_ms = 45;
  Rig rig(s);
  rig.ReadLbas(1, QueryLbas(0x17));
  EXPECT_FALSE(IsReply(rig.Sector17(1)));
  const auto sent = rig.clock.SinceStart();
  DriveHandle h = OpenDriveHandle(rig.io, 1);
  ASSERT_EQ(rig.channel.PollSectorReply(h, 3000), ControllerResult::kDone);
  EXPECT_GE(rig.clock.SinceStart() - sent, std::chrono::milliseconds(40));
  EXPECT_LE(rig.clock.SinceStart() - sent, std::chrono::milliseconds(60));
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure
