/*
 * Builds the 512-byte blocks a member disk returns for IDENTIFY DEVICE, SMART READ DATA and SMART
 * READ THRESHOLDS, along with the stock present disk and its default attribute table. Each builder
 * starts from a zeroed block and writes its fields through PutLittleEndian, using PutWord for
 * 16-bit words. Each builder that needs a checksum ends with SealChecksum, which must come last
 * because it sums every byte before 511. The two SMART blocks share one entry layout, so entry k
 * in each describes the same attribute id.
 */
#include "virtual_enclosure/member_disk.h"

#include <algorithm>
#include <utility>

#include "virtual_enclosure/byte_fields.h"

namespace ririzuv::virtual_enclosure {
namespace {

// Thirty entries of twelve bytes starting at byte 2 end at byte 362, exactly where
// BuildSmartData's status fields begin, so count and size together keep the entries clear of them.
constexpr size_t kSmartEntries = 30;
constexpr size_t kSmartEntrySize = 12;
constexpr size_t kSmartFirstEntry = 2;
constexpr uint16_t kSmartRevision = 0x0010;

// Word w is stored low byte first at bytes 2w and 2w+1; word 106, for example, lands in bytes 212
// and 213.
void PutWord(AtaBlock& block, size_t word, uint16_t value) {
  PutLittleEndian(block, 2 * word, value, 2);
}

// Byte 511 makes the sum of all 512 bytes zero modulo 256.
void SealChecksum(AtaBlock& block) {
  uint8_t sum = 0;
  // Byte 511 is left out of the sum because it is about to be overwritten. Example: bytes summing
  // to 0x37 give 0xC9, and 0x37 + 0xC9 = 0x100, which is zero modulo 256; a sum of 0 gives 0x100,
  // which the cast turns into 0.
  for (size_t i = 0; i + 1 < block.size(); ++i) sum = static_cast<uint8_t>(sum + block[i]);
  block[511] = static_cast<uint8_t>(0x100 - sum);
}

}  // namespace

// The order here becomes the entry order in both SMART blocks, and ParseSmart appends any new ids
// after these sixteen.
std::vector<SmartAttribute> DefaultSmartAttributes() {
  // id, flags, value, worst, raw, threshold. The temperature's raw value carries the current,
  // lowest and highest readings (35, 20, 46 degrees) in its three words, as disks report it.
  return {
      {0x01, 0x002F, 200, 200, 0, 51},   {0x03, 0x0027, 172, 170, 4375, 21},
      {0x04, 0x0032, 100, 100, 212, 0},  {0x05, 0x0033, 200, 200, 0, 140},
      {0x07, 0x002E, 200, 200, 0, 0},    {0x09, 0x0032, 91, 91, 6821, 0},
      {0x0A, 0x0032, 100, 253, 0, 0},    {0x0B, 0x0032, 100, 253, 0, 0},
      {0x0C, 0x0032, 100, 100, 209, 0},  {0xC0, 0x0032, 200, 200, 131, 0},
      {0xC1, 0x0032, 198, 198, 8392, 0}, {0xC2, 0x0022, 112, 104, 0x002E'0014'0023ULL, 0},
      {0xC4, 0x0032, 200, 200, 0, 0},    {0xC5, 0x0032, 200, 200, 0, 0},
      {0xC6, 0x0030, 100, 253, 0, 0},    {0xC7, 0x0032, 200, 200, 0, 0},
  };
}

// Only the state, identity, capacity and SMART table are set; firmware, sector_4k and
// identify_fails keep MemberDisk's defaults.
MemberDisk PresentDisk(std::string model, std::string serial, uint64_t capacity) {
  MemberDisk disk;
  disk.state = port_state::kPresent;
  disk.model = std::move(model);
  disk.serial = std::move(serial);
  disk.capacity = capacity;
  disk.smart = DefaultSmartAttributes();
  return disk;
}

uint16_t IdentifyWord106(const MemberDisk& disk) { return disk.sector_4k ? 0x6003 : 0x4000; }

AtaBlock BuildIdentifyData(const MemberDisk& disk) {
  AtaBlock block{};
  PutWord(block, 0, 0x0040);  // fixed device, ATA
  PutWord(block, 1, 16383);
  PutWord(block, 3, 16);
  PutWord(block, 6, 63);
  PutAtaText(block, 20, disk.serial, 20);
  PutAtaText(block, 46, disk.firmware, 8);
  PutAtaText(block, 54, disk.model, 40);
  PutWord(block, 47, 0x8010);
  PutWord(block, 49, 0x2F00);  // LBA, DMA, IORDY
  PutWord(block, 53, 0x0007);
  // Words 60-61 hold at most 0x0FFFFFFF sectors. A 1953525168-sector disk exceeds that, so it
  // reports 0x0FFFFFFF here and its true size only in words 100-103.
  const uint64_t lba28 = std::min<uint64_t>(disk.capacity, 0x0FFFFFFF);
  PutWord(block, 60, static_cast<uint16_t>(lba28));
  PutWord(block, 61, static_cast<uint16_t>(lba28 >> 16));
  PutWord(block, 80, 0x01F0);           // ATA8-ACS and earlier
  PutWord(block, 82, 0x746B);           // SMART among the supported features
  PutWord(block, 83, 0x7F01 | 0x0400);  // 48-bit addressing
  PutWord(block, 84, 0x4163);
  PutWord(block, 85, 0x7469);
  PutWord(block, 86, 0xBC01 | 0x0400);
  PutWord(block, 87, 0x4163);
  PutWord(block, 88, 0x407F);
  for (size_t w = 0; w < 4; ++w) {
    // Low word first: 1953525168 is 0x74706DB0, which gives word 100 = 0x6DB0, word 101 = 0x7470,
    // and zero in words 102 and 103.
    PutWord(block, 100 + w, static_cast<uint16_t>(disk.capacity >> (16 * w)));
  }
  PutWord(block, 106, IdentifyWord106(disk));
  PutWord(block, 217, 7200);
  // Integrity word: signature 0xA5, then the byte that makes the block sum to zero.
  block[510] = 0xA5;
  // Must follow the 0xA5 write, because byte 510 is part of the sum.
  SealChecksum(block);
  return block;
}

AtaBlock BuildSmartData(const MemberDisk& disk) {
  AtaBlock block{};
  PutLittleEndian(block, 0, kSmartRevision, 2);
  // At most 30 attributes are written even if the table is longer; unused entries stay zero and so
  // read as id 0.
  for (size_t k = 0; k < std::min(disk.smart.size(), kSmartEntries); ++k) {
    const SmartAttribute& a = disk.smart[k];
    const size_t at = kSmartFirstEntry + k * kSmartEntrySize;
    block[at] = a.id;
    PutLittleEndian(block, at + 1, a.flags, 2);
    block[at + 3] = a.value;
    block[at + 4] = a.worst;
    // Raw fills bytes at+5 to at+10, so the twelfth byte of each entry stays zero.
    PutLittleEndian(block, at + 5, a.raw, 6);
  }
  block[362] = 0x82;  // off-line data collection completed
  PutLittleEndian(block, 364, 600, 2);
  block[367] = 0x7B;  // off-line and self-test capabilities
  PutLittleEndian(block, 368, 0x0003, 2);
  block[370] = 0x01;  // error logging supported
  block[372] = 2;
  block[373] = 120;
  SealChecksum(block);
  return block;
}

AtaBlock BuildSmartThresholds(const MemberDisk& disk) {
  AtaBlock block{};
  PutLittleEndian(block, 0, kSmartRevision, 2);
  for (size_t k = 0; k < std::min(disk.smart.size(), kSmartEntries); ++k) {
    const size_t at = kSmartFirstEntry + k * kSmartEntrySize;
    block[at] = disk.smart[k].id;
    // The entry positions match BuildSmartData, so an id's threshold sits at the same offset as
    // that id's entry in the data block.
    block[at + 1] = disk.smart[k].threshold;
  }
  SealChecksum(block);
  return block;
}

}  // namespace ririzuv::virtual_enclosure
