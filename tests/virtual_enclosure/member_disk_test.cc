/*
 * Checks the ATA identify and SMART blocks built from a MemberDisk. Identify must hold
 * pair-swapped text, the capacity in both the LBA28 words and the 48-bit words, the sector-size
 * word, the 0xA5 signature and a zero checksum. The SMART data and threshold tables must put each
 * attribute in the same 12-byte slot.
 */
#include "virtual_enclosure/member_disk.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ririzuv::virtual_enclosure {
namespace {

// ATA words are little-endian byte pairs.
uint16_t Word(const AtaBlock& b, size_t w) {
  return static_cast<uint16_t>(b[2 * w] | b[2 * w + 1] << 8);
}

uint8_t Sum(const AtaBlock& b) {
  return static_cast<uint8_t>(std::accumulate(b.begin(), b.end(), 0u));
}

TEST(MemberDiskTest, IdentifyDescribesTheDisk) {
  MemberDisk disk = PresentDisk("VD-3000 Virtual Disk", "SER123", 0x1'2345'6789);
  const AtaBlock id = BuildIdentifyData(disk);
  EXPECT_EQ(id[54], 'D');  // "VD" stored as 'D','V'
  EXPECT_EQ(id[55], 'V');
  EXPECT_EQ(id[20], 'E');
  EXPECT_EQ(id[39], ' ');
  // 0x123456789 exceeds 28 bits, so words 60..61 hold the cap 0x0FFFFFFF while words 100..102 hold
  // the full value in 16-bit parts.
  EXPECT_EQ(Word(id, 60) | Word(id, 61) << 16, 0x0FFFFFFFu) << "LBA28 saturates";
  EXPECT_EQ(Word(id, 100), 0x6789);
  EXPECT_EQ(Word(id, 101), 0x2345);
  EXPECT_EQ(Word(id, 102), 0x0001);
  EXPECT_TRUE(Word(id, 83) & 0x0400) << "48-bit addressing";
  EXPECT_EQ(Word(id, 106), 0x4000);
  EXPECT_EQ(id[510], 0xA5);
  EXPECT_EQ(Sum(id), 0);
  disk.sector_4k = true;
  EXPECT_EQ(Word(BuildIdentifyData(disk), 106), 0x6003);
}

TEST(MemberDiskTest, SmartTablesLineUpAndCarryChecksums) {
  MemberDisk disk = PresentDisk("M", "S", 1000);
  disk.smart.push_back({0xC6, 0x0010, 100, 99, 0x0102030405, 10});
  const AtaBlock data = BuildSmartData(disk);
  const AtaBlock thresholds = BuildSmartThresholds(disk);
  EXPECT_EQ(Sum(data), 0);
  EXPECT_EQ(Sum(thresholds), 0);
  // The pushed attribute is the last one, so its slot starts at 2 + 12 × k, after the two-byte
  // header.
  const size_t k = disk.smart.size() - 1;
  const size_t at = 2 + 12 * k;
  EXPECT_EQ(data[at], 0xC6);
  EXPECT_EQ(data[at + 3], 100);
  EXPECT_EQ(data[at + 4], 99);
  EXPECT_EQ(data[at + 5], 0x05);
  // The raw value 0x0102030405 is stored low byte first from at + 5, putting 0x05 there and 0x01
  // at at + 9.
  EXPECT_EQ(data[at + 9], 0x01);
  EXPECT_EQ(thresholds[at], 0xC6);
  EXPECT_EQ(thresholds[at + 1], 10);
  EXPECT_EQ(data[at + 12], 0) << "no entry after the last";
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure
