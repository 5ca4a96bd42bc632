/*
 * Tests the decoders that turn a controller's member-status, array and enclosure-info answers into
 * an EnclosureStatus record. Each test builds a 512-byte answer in the controller's byte layout
 * with the helpers below, runs a decoder on a record, and checks the result through the record's
 * accessors or its raw bytes. Several tests run the poll decoder and the detection decoder on the
 * same answers to show where they differ, chiefly in whether an absent or replaced disk keeps the
 * identity the record already held. Decoders are often called in sequence on one record, so the
 * tests also show what survives from an earlier call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "enclosure/array_answer_decoder.h"
#include "enclosure/enclosure_info_decoder.h"
#include "enclosure/enclosure_status.h"
#include "enclosure/member_status_decoder.h"
#include "enclosure/status_texts.h"

namespace ririzuv {
namespace {

using Sector = std::array<uint8_t, 512>;

// Puts a display text into a field the way the controller sends it: space padded, each byte
// pair swapped.
void PutAtaText(Sector& sector, size_t offset, size_t width, std::string_view text) {
  std::string padded(text);
  padded.resize(width, ' ');
  // i ^ 1 pairs byte 0 with 1, 2 with 3 and so on, so "AB" padded to width 4 is stored as
  // 'B','A',' ',' '. Padding to the full width first keeps every read inside the text. The widths
  // used here are even.
  for (size_t i = 0; i < width; ++i) sector[offset + i] = static_cast<uint8_t>(padded[i ^ 1]);
}

// Writes the low width bytes of value, most significant first: width 6 and 0x010203040506 give 01
// 02 03 04 05 06. Higher bits are dropped, so a 5-byte field keeps only the low 40 bits.
void PutBe(Sector& sector, size_t offset, size_t width, uint64_t value) {
  for (size_t i = width; i-- > 0;) {
    sector[offset + i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// One disk's port record as the tests build it: the code in the record's first byte, followed by
// the identity that the decoders copy into the record.
struct Port {
  uint8_t code;
  std::string_view model;
  std::string_view serial;
  uint64_t capacity;
};

// Layout relative to record: code at +0, 40-byte model at +4, 20-byte serial at +44, and 6-byte
// big-endian capacity at +70. Bytes +1..+3 and all other bytes stay zero.
void PutPort(Sector& answer, size_t record, const Port& port) {
  answer[record] = port.code;
  PutAtaText(answer, record + 4, 40, port.model);
  PutAtaText(answer, record + 44, 20, port.serial);
  PutBe(answer, record + 70, 6, port.capacity);
}

// Two distinct identities with code 0, which the tests below show decodes as a present disk (flag
// nibble 2).
constexpr Port kDiskA = {0, "DISK-A 1000", "SERIAL-A", 1953525168};
constexpr Port kDiskB = {0, "DISK-B 2000", "SERIAL-B", 3907029168};

// A member-status answer with ports 84 and 160, and an identification image whose port-order bit
// says which of them is HDD1.
struct MemberAnswer {
  Sector answer{};
  Sector identification{};

  // The mode byte goes at 80. 0xEF is the bitwise complement of 0x10, so every bit of
  // identification byte 49 flips between the two port orders.
  MemberAnswer(uint8_t mode_byte, const Port& first, const Port& second, bool hdd1_first = true) {
    answer[80] = mode_byte;
    PutPort(answer, 84, first);
    PutPort(answer, 160, second);
    identification[49] = hdd1_first ? 0x10 : 0xEF;
  }
};

// DiskText undoes the pair swap and trims. A model shorter than six characters comes back padded
// to six, as "FIRST " shows.
std::string Model(const EnclosureStatus& s, Disk d) {
  return DiskText(s.model(d), DiskTextKind::kModel);
}
std::string Serial(const EnclosureStatus& s, Disk d) {
  return DiskText(s.serial(d), DiskTextKind::kSerial);
}

// The answer's mode byte and ModeName's code are different numberings: mode byte 0 decodes to
// JBOD, while code 0 names Striping(RAID0). Striping(RAID0) is also what a default-constructed
// record reports, which is checked last. Mode byte 0xFF is treated like 3.
TEST(MemberStatusTest, ModeByteMapsToModeCode) {
  struct Case {
    uint8_t mode_byte;
    std::string_view name;
  };
  for (const Case& c : {Case{0, "JBOD"}, Case{1, "Striping(RAID0)"}, Case{2, "Mirroring(RAID1)"},
                        Case{3, "Bypass"}, Case{0xFF, "Bypass"}}) {
    MemberAnswer m(c.mode_byte, kDiskA, kDiskB);
    EnclosureStatus status;
    (void)DecodeMemberStatus(m.answer, m.identification, status);
    EXPECT_EQ(ModeName(status.mode_code()), c.name) << int{c.mode_byte};
  }
  EXPECT_EQ(ModeName(EnclosureStatus{}.mode_code()), "Striping(RAID0)");
}

// Member flags hold one nibble per disk, HDD1 low and HDD2 high. With HDD1 on the code-0 record
// and HDD2 on the code-6 record the flags are 0x12; swapping the order gives 0x21.
TEST(MemberStatusTest, PortOrderBitChoosesWhichRecordIsHdd1) {
  for (bool hdd1_first : {true, false}) {
    MemberAnswer m(2, Port{0, "FIRST", "S1", 100}, Port{6, "SECOND", "S2", 200}, hdd1_first);
    EnclosureStatus status;
    (void)DecodeMemberStatus(m.answer, m.identification, status);
    const Disk first = hdd1_first ? Disk::kHdd1 : Disk::kHdd2;
    const Disk second = hdd1_first ? Disk::kHdd2 : Disk::kHdd1;
    EXPECT_EQ(Model(status, first), "FIRST ");
    EXPECT_EQ(Model(status, second), "SECOND");
    EXPECT_EQ(status.capacity(first), 100u);
    EXPECT_EQ(status.capacity(second), 200u);
    EXPECT_EQ(status.port_code(second), 6);
    EXPECT_EQ(status.member_flags(), hdd1_first ? 0x12 : 0x21);
  }
}

// Code 1 gives nibble 2 like code 0, but it also sets activity flag 0x02. The decoder both stores
// that value and returns it.
TEST(MemberStatusTest, PortCodeOneIsPresentAndRebuilding) {
  Port hdd2 = kDiskB;
  hdd2.code = 1;
  MemberAnswer m(2, kDiskA, hdd2);
  EnclosureStatus status;
  status.set_activity_flags(0x9C);  // bits the answer does not carry are cleared
  EXPECT_EQ(DecodeMemberStatus(m.answer, m.identification, status), 0x02);
  EXPECT_EQ(status.activity_flags(), 0x02);
  EXPECT_EQ(status.member_flags(), 0x22);
  EXPECT_EQ(status.port_code(Disk::kHdd2), 1);
}

// Codes 2 to 5, 7, 8, 10 and 0xFF all give HDD1 nibble 4 (0x24 with HDD2 present), and the decoder
// returns 0. The record keeps the model, serial and capacity from the earlier answer and ignores
// the "GARBAGE" record, but it still stores the new port code.
TEST(MemberStatusTest, AbsentDiskKeepsItsLastIdentity) {
  MemberAnswer before(2, kDiskA, kDiskB);
  EnclosureStatus status;
  (void)DecodeMemberStatus(before.answer, before.identification, status);

  for (uint8_t code : {2, 3, 4, 5, 7, 8, 10, 0xFF}) {
    MemberAnswer after(2, Port{code, "GARBAGE", "GARBAGE", 5}, kDiskB);
    EXPECT_EQ(DecodeMemberStatus(after.answer, after.identification, status), 0);
    EXPECT_EQ(status.member_flags(), 0x24) << int{code};
    EXPECT_EQ(status.port_code(Disk::kHdd1), code);
    EXPECT_EQ(Model(status, Disk::kHdd1), "DISK-A 1000");
    EXPECT_EQ(Serial(status, Disk::kHdd1), "SERIAL-A            ");
    EXPECT_EQ(status.capacity(Disk::kHdd1), 1953525168u);
  }
}

// Code 9 gives nibble 8. The capacity bytes 01..06 of the answer appear reversed at record bytes
// 296..301, which is HDD1's capacity field, so byte 296 holds 06.
TEST(MemberStatusTest, CapacityIsBigEndianInTheAnswerAndLittleEndianInTheRecord) {
  MemberAnswer m(2, Port{9, "SMALL", "S", 0x010203040506}, kDiskB);
  EnclosureStatus status;
  (void)DecodeMemberStatus(m.answer, m.identification, status);
  EXPECT_EQ(status.member_flags(), 0x28);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(status.bytes[296 + i], 6 - i) << i;
}

// Both records start from the same detection for drive 3. Then HDD2 becomes a new disk with code 6
// (nibble 1). The poll copies the new identity, while detection on a record already valid for
// drive 3 keeps the previous one.
TEST(MemberStatusTest, PollTakesAnInsertedDisksIdentityButDetectionDoesNot) {
  MemberAnswer first(2, kDiskA, kDiskB);
  MemberAnswer inserted(2, kDiskA, Port{6, "NEW DISK", "NEW", 42});
  EnclosureStatus polled;
  EnclosureStatus detected;
  (void)DecodeMemberStatusAtDetection(first.answer, first.identification, 3, polled);
  (void)DecodeMemberStatusAtDetection(first.answer, first.identification, 3, detected);

  (void)DecodeMemberStatus(inserted.answer, inserted.identification, polled);
  (void)DecodeMemberStatusAtDetection(inserted.answer, inserted.identification, 3, detected);
  EXPECT_EQ(polled.member_flags(), 0x12);
  EXPECT_EQ(detected.member_flags(), 0x12);
  EXPECT_EQ(Model(polled, Disk::kHdd2), "NEW DISK");
  EXPECT_EQ(polled.capacity(Disk::kHdd2), 42u);
  EXPECT_EQ(Model(detected, Disk::kHdd2), "DISK-B 2000");  // valid record: previous identity
  EXPECT_EQ(detected.capacity(Disk::kHdd2), 3907029168u);
}

// HDD2 has code 3 (nibble 4), so the answer's "GONE" identity is never copied. Detection reuses
// HDD2's stored identity only when the record is valid for the same drive. A default record, one
// made for drive 6, and one with byte 1 zeroed all get HDD2 blanked to spaces with capacity 0.
// Every case ends valid for its drive.
TEST(MemberStatusTest, DetectionBlanksUncopiedDisksOfARecordThatWasNotItsOwn) {
  MemberAnswer m(2, kDiskA, Port{3, "GONE", "GONE", 77});
  EnclosureStatus earlier;
  (void)DecodeMemberStatusAtDetection(MemberAnswer(2, kDiskA, kDiskB).answer, m.identification, 5,
                                      earlier);

  struct Case {
    const char* what;
    EnclosureStatus record;
    uint8_t drive;
    bool blanked;
  };
  EnclosureStatus unmarked = earlier;
  unmarked.bytes[1] = 0;
  for (const Case& c :
       {Case{"never filled", EnclosureStatus{}, 5, true}, Case{"other drive", earlier, 6, true},
        Case{"no marker", unmarked, 5, true}, Case{"same drive", earlier, 5, false}}) {
    EnclosureStatus status = c.record;
    EXPECT_EQ(DecodeMemberStatusAtDetection(m.answer, m.identification, c.drive, status), 0);
    EXPECT_TRUE(status.IsValidFor(c.drive)) << c.what;
    EXPECT_EQ(status.member_flags(), 0x42) << c.what;
    EXPECT_EQ(Model(status, Disk::kHdd1), "DISK-A 1000") << c.what;
    if (c.blanked) {
      // The model is read with the serial kind so that the six-character model trimming cannot
      // hide whether all 40 bytes are spaces.
      EXPECT_EQ(DiskText(status.model(Disk::kHdd2), DiskTextKind::kSerial), std::string(40, ' '))
          << c.what;
      EXPECT_EQ(Serial(status, Disk::kHdd2), std::string(20, ' ')) << c.what;
      EXPECT_EQ(status.capacity(Disk::kHdd2), 0u) << c.what;
    } else {
      EXPECT_EQ(Model(status, Disk::kHdd2), "DISK-B 2000") << c.what;
      EXPECT_EQ(status.capacity(Disk::kHdd2), 3907029168u) << c.what;
    }
  }
}

// An array answer: rebuild state, 48-bit total and 40-bit done count, big-endian.
Sector ArrayAnswer(uint8_t state, uint64_t total, uint64_t done) {
  Sector answer{};
  answer.fill(0xEE);  // neighbouring bytes must not leak in
  answer[84] = state;
  PutBe(answer, 94, 6, total);
  PutBe(answer, 119, 5, done);
  return answer;
}

// Only state 2 reports progress. With state 1 the call returns false and leaves progress at 33;
// with state 2 it returns true and sets 500 * 100 / 1000 = 50.
TEST(RebuildProgressTest, ReportedOnlyWhenStateIsTwo) {
  EnclosureStatus status;
  status.set_progress(33);
  EXPECT_FALSE(DecodeRebuildProgress(ArrayAnswer(1, 1000, 500), status));
  EXPECT_EQ(status.progress(), 33);
  EXPECT_TRUE(DecodeRebuildProgress(ArrayAnswer(2, 1000, 500), status));
  EXPECT_EQ(status.progress(), 50);
}

// Progress is done * 100 / total, computed in 64 bits and truncated, then kept to its low byte. A
// total of 0 yields 0.
TEST(RebuildProgressTest, Uses64BitArithmetic) {
  struct Case {
    uint64_t total;
    uint64_t done;
    uint8_t percent;
  };
  for (const Case& c : {
           Case{3907029168, 3907029167, 99},                // done * 100 overflows 32 bits
           Case{uint64_t{1} << 40, uint64_t{1} << 39, 50},  // total wider than 40 bits
           Case{0xFFFFFFFFFFFF, 0xFFFFFFFFFF, 0},           // 100/256 truncates to 0
           Case{1000, 1000, 100},                           // complete
           Case{1000, 3000, 44},                            // 300 kept to its low byte
           Case{0, 12345, 0},                               // no array: no division by zero
       }) {
    EnclosureStatus status;
    EXPECT_TRUE(DecodeRebuildProgress(ArrayAnswer(2, c.total, c.done), status));
    EXPECT_EQ(status.progress(), c.percent) << c.total << " " << c.done;
  }
}

// In mirroring, detection takes the 48-bit array total as the configured capacity. Progress
// becomes 500 * 100 / 2000 = 25 only when kHdd1Rebuilding is set; otherwise it is reset to 0. With
// no array answer, both fields stay as they were.
TEST(ConfiguredCapacityTest, MirroringTakesTheArrayTotalAndProgressWhenRebuilding) {
  const Sector identification{};
  const Sector array = ArrayAnswer(0, 2000, 500);  // state byte not consulted at detection

  EnclosureStatus rebuilding;
  rebuilding.set_mode_code(mode_code::kMirroring);
  rebuilding.set_activity_flags(activity_flag::kHdd1Rebuilding);
  DecodeConfiguredCapacityAtDetection(identification, array, rebuilding);
  EXPECT_EQ(rebuilding.configured_capacity(), 2000u);
  EXPECT_EQ(rebuilding.progress(), 25);

  EnclosureStatus idle;
  idle.set_mode_code(mode_code::kMirroring);
  idle.set_progress(80);
  DecodeConfiguredCapacityAtDetection(identification, array, idle);
  EXPECT_EQ(idle.configured_capacity(), 2000u);
  EXPECT_EQ(idle.progress(), 0);

  EnclosureStatus unanswered;
  unanswered.set_mode_code(mode_code::kMirroring);
  unanswered.set_configured_capacity(1234);
  unanswered.set_progress(7);
  DecodeConfiguredCapacityAtDetection(identification, std::nullopt, unanswered);
  EXPECT_EQ(unanswered.configured_capacity(), 1234u);
  EXPECT_EQ(unanswered.progress(), 7);
}

// Outside mirroring, an 'R' at identification byte 160 makes detection copy identification bytes
// 200..205 unchanged into record bytes 98..103. It then leaves progress alone and ignores the
// array answer. Without the 'R', the configured capacity is twice the smaller disk, here 2 *
// 1953525168.
TEST(ConfiguredCapacityTest, OtherModesUseTheProductCapacityOrTwiceTheSmallerDisk) {
  EnclosureStatus disks;
  disks.set_mode_code(mode_code::kStriping);
  disks.set_capacity(Disk::kHdd1, 3907029168);
  disks.set_capacity(Disk::kHdd2, 1953525168);
  disks.set_progress(9);

  Sector named{};
  named[160] = 'R';
  for (size_t i = 0; i < 6; ++i) named[200 + i] = static_cast<uint8_t>(0x10 + i);
  EnclosureStatus from_product = disks;
  DecodeConfiguredCapacityAtDetection(named, ArrayAnswer(2, 1, 1), from_product);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(from_product.bytes[98 + i], 0x10 + i);
  EXPECT_EQ(from_product.progress(), 9);

  EnclosureStatus from_disks = disks;
  DecodeConfiguredCapacityAtDetection(Sector{}, std::nullopt, from_disks);
  EXPECT_EQ(from_disks.configured_capacity(), 2 * 1953525168u);

  // The smaller disk is judged by all 48 stored bits.
  EnclosureStatus wide = disks;
  // 2^40 has zero in its low 32 bits, so a comparison of only those bits would pick HDD1 as the
  // smaller disk. The expected 10 is 2 * 5.
  wide.set_capacity(Disk::kHdd1, uint64_t{1} << 40);
  wide.set_capacity(Disk::kHdd2, 5);
  DecodeConfiguredCapacityAtDetection(Sector{}, std::nullopt, wide);
  EXPECT_EQ(wide.configured_capacity(), 10u);
}

// JBOD sums the capacities of disks whose present flag is set. With HDD2 absent only HDD1's
// 976773168 counts, even though HDD2's capacity is still stored.
TEST(ConfiguredCapacityTest, JbodIsTheSumOfTheDisksThatAreThere) {
  EnclosureStatus jbod;
  jbod.set_mode_code(mode_code::kJbod);
  jbod.set_capacity(Disk::kHdd1, 976773168);
  jbod.set_capacity(Disk::kHdd2, 1953525168);
  jbod.set_member_flags(member_flag::kHdd1Present | member_flag::kHdd2Present);
  DecodeConfiguredCapacityAtDetection(Sector{}, std::nullopt, jbod);
  EXPECT_EQ(jbod.configured_capacity(), 976773168u + 1953525168u);

  jbod.set_member_flags(member_flag::kHdd1Present | member_flag::kHdd2Absent);
  DecodeConfiguredCapacityAtDetection(Sector{}, std::nullopt, jbod);
  EXPECT_EQ(jbod.configured_capacity(), 976773168u);
}

// Layout: temperature at 127, fan speed big-endian at 128..129 (0x0BB8 = 3000), schedule bytes at
// 131, 132, 133 and 135, and the schedule flags between them at 134.
Sector InfoAnswer(uint8_t schedule_flags) {
  Sector answer{};
  answer[127] = 38;
  answer[128] = 0x0B;
  answer[129] = 0xB8;  // 3000 RPM
  answer[131] = 1;
  answer[132] = 2;
  answer[133] = 3;
  answer[134] = schedule_flags;
  answer[135] = 4;
  return answer;
}

// The poll copies the schedule only when the top three flag bits are exactly 101. Flags 0x00,
// 0xE0, 0x20 and 0x80 each zero all four schedule bytes, while fan speed is still decoded.
TEST(EnclosureInfoTest, FanTemperatureAndScheduleWhenFlagged) {
  EnclosureStatus status;
  status.set_alarm(0xA5);
  DecodeEnclosureInfo(InfoAnswer(0xB8), status);  // 0xB8 & 0xE0 == 0xA0
  EXPECT_EQ(status.fan_speed(), 3000);
  EXPECT_EQ(status.temperature(), 38);
  EXPECT_EQ((std::array<uint8_t, 4>{1, 2, 3, 4}),
            (std::array<uint8_t, 4>{status.backup_schedule()[0], status.backup_schedule()[1],
                                    status.backup_schedule()[2], status.backup_schedule()[3]}));
  EXPECT_EQ(status.alarm(), 0xA5);  // the poll leaves the alarm byte alone

  for (uint8_t flags : {0x00, 0xE0, 0x20, 0x80}) {
    DecodeEnclosureInfo(InfoAnswer(flags), status);
    EXPECT_EQ(status.fan_speed(), 3000);
    for (uint8_t b : status.backup_schedule()) EXPECT_EQ(b, 0) << int{flags};
  }
}

// With byte 125 zero, detection sets the alarm byte to 0xA0 and decodes fan speed and schedule.
// With byte 125 set to 1, it sets 0xFF, keeps the earlier fan speed of 1234 and zeroes the
// schedule.
TEST(EnclosureInfoTest, DetectionSetsTheAlarmByteByHybridFlag) {
  Sector hybrid = InfoAnswer(0xA0);
  EnclosureStatus status;
  DecodeEnclosureInfoAtDetection(hybrid, status);
  EXPECT_EQ(status.alarm(), 0xA0);
  EXPECT_EQ(status.fan_speed(), 3000);
  EXPECT_EQ(status.backup_schedule()[3], 4);

  Sector plain = InfoAnswer(0xA0);
  plain[125] = 1;
  status.set_fan_speed(1234);
  DecodeEnclosureInfoAtDetection(plain, status);
  EXPECT_EQ(status.alarm(), 0xFF);
  EXPECT_EQ(status.fan_speed(), 1234);
  for (uint8_t b : status.backup_schedule()) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace ririzuv
