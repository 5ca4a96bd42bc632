/*
 * Checks the fixed byte layout of EnclosureStatus. Each setter writes little-endian bytes at a
 * fixed offset of the 512-byte record, and each getter reads the same bytes back, sometimes fewer
 * of them. It also covers the bad-sector ring, the validity marker for each drive, and how port
 * codes and member flags map to DiskState.
 */
#include "enclosure/enclosure_status.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ririzuv {
namespace {

TEST(EnclosureStatusTest, CapacitiesAreStoredLittleEndianAndReadAs40Bits) {
  EnclosureStatus status;
  status.set_capacity(Disk::kHdd2, 0xAB'01'02'03'04'05);
  EXPECT_EQ((std::array<uint8_t, 6>{0x05, 0x04, 0x03, 0x02, 0x01, 0xAB}),
            (std::array<uint8_t, 6>{status.bytes[342], status.bytes[343], status.bytes[344],
                                    status.bytes[345], status.bytes[346], status.bytes[347]}));
  // The sixth byte is kept but never read.
  EXPECT_EQ(status.capacity(Disk::kHdd2), 0x01'02'03'04'05u);
  EXPECT_EQ(status.capacity(Disk::kHdd1), 0u);

  status.set_configured_capacity(0xFF'00'00'00'00'07);
  EXPECT_EQ(status.bytes[98], 0x07);
  EXPECT_EQ(status.bytes[103], 0xFF);
  // The configured capacity also spans six bytes (98-103) but is read as five. So the 0xFF in byte
  // 103 drops away and 7 remains.
  EXPECT_EQ(status.configured_capacity(), 7u);

  status.set_capacity(Disk::kHdd1, 1);
  EXPECT_EQ(status.bytes[296], 1);
}

TEST(EnclosureStatusTest, FieldsLiveAtTheirOffsets) {
  EnclosureStatus status;
  status.set_fan_speed(0x1234);
  status.set_temperature(41);
  status.set_link_speeds(0x32);
  status.set_port_code(Disk::kHdd2, 9);
  status.mutable_model(Disk::kHdd2)[0] = 'M';
  status.mutable_serial(Disk::kHdd2)[19] = 'S';
  status.mutable_backup_schedule()[3] = 0x77;
  EXPECT_EQ(status.bytes[349], 0x34);
  EXPECT_EQ(status.bytes[350], 0x12);
  EXPECT_EQ(status.bytes[351], 41);
  // One byte holds both link speeds: the low nibble for Hdd1 (2) and the high nibble for Hdd2 (3).
  EXPECT_EQ(status.link_speed(Disk::kHdd1), 2);
  EXPECT_EQ(status.link_speed(Disk::kHdd2), 3);
  EXPECT_EQ(status.bytes[31], 9);
  EXPECT_EQ(status.bytes[302], 'M');
  // Hdd2's serial starts at byte 78, so its twentieth character lands at 97. Its model starts at
  // 302.
  EXPECT_EQ(status.bytes[97], 'S');
  EXPECT_EQ(status.bytes[193], 0x77);
}

TEST(EnclosureStatusTest, BadSectorReportsWrapAroundTheRingOfTen) {
  EnclosureStatus status;
  status.set_bad_sector_lba(3, 0x11111111);
  // Indexes wrap modulo 10, so 13 overwrites entry 3, which is four little-endian bytes at 472 + 4
  // x 3.
  status.set_bad_sector_lba(13, 0xDEADBEEF);
  EXPECT_EQ(status.bad_sector_lba(3), 0xDEADBEEFu);
  EXPECT_EQ(status.bytes[472 + 12], 0xEF);
  EXPECT_EQ(status.bytes[472 + 15], 0xDE);
  status.set_bad_sector_lba(9, 0xA1B2C3D4);
  EXPECT_EQ(status.bytes[511], 0xA1);  // the last entry ends the record
}

TEST(EnclosureStatusTest, ValidOnlyForTheDriveThatFilledIt) {
  EnclosureStatus status;
  EXPECT_FALSE(status.IsValidFor(0));  // a zero record has no marker
  status.MarkValid(4);
  EXPECT_TRUE(status.IsValidFor(4));
  EXPECT_FALSE(status.IsValidFor(5));
  // Changing byte 1 breaks the marker MarkValid wrote, so the record no longer counts as filled by
  // drive 4.
  status.bytes[1] = 0xA1;
  EXPECT_FALSE(status.IsValidFor(4));
}

TEST(DiskStateTest, PortCodesMapToStates) {
  // Codes 0 and 1 mean present, 6 inserted and 9 failed. Every other code means absent.
  for (int code = 0; code < 256; ++code) {
    DiskState expected = DiskState::kAbsent;
    if (code == 0 || code == 1) expected = DiskState::kPresent;
    if (code == 6) expected = DiskState::kInserted;
    if (code == 9) expected = DiskState::kFailed;
    EXPECT_EQ(DiskStateFromPortCode(static_cast<uint8_t>(code)), expected) << "code " << code;
  }
}

TEST(DiskStateTest, MemberFlagsRoundTripPerDisk) {
  struct Case {
    DiskState state;
    uint8_t hdd1_bit;
  };
  for (const Case& c : {Case{DiskState::kInserted, 0x01}, Case{DiskState::kPresent, 0x02},
                        Case{DiskState::kAbsent, 0x04}, Case{DiskState::kFailed, 0x08}}) {
    EXPECT_EQ(MemberFlag(Disk::kHdd1, c.state), c.hdd1_bit);
    // Hdd2 uses Hdd1's bits shifted into the high nibble. A bit in the other disk's nibble reads
    // as kNone.
    EXPECT_EQ(MemberFlag(Disk::kHdd2, c.state), c.hdd1_bit << 4);
    EXPECT_EQ(DiskStateOf(c.hdd1_bit, Disk::kHdd1), c.state);
    EXPECT_EQ(DiskStateOf(c.hdd1_bit, Disk::kHdd2), DiskState::kNone);
    EXPECT_EQ(DiskStateOf(static_cast<uint8_t>(c.hdd1_bit << 4), Disk::kHdd2), c.state);
  }
  EXPECT_EQ(MemberFlag(Disk::kHdd2, DiskState::kNone), 0);
  EnclosureStatus status;
  // 0x42 is 0x02 for Hdd1 present plus 0x40 for Hdd2 absent.
  status.set_member_flags(0x42);
  EXPECT_EQ(status.disk_state(Disk::kHdd1), DiskState::kPresent);
  EXPECT_EQ(status.disk_state(Disk::kHdd2), DiskState::kAbsent);
}

}  // namespace
}  // namespace ririzuv
