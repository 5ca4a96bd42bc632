/*
 * Checks the ten-byte read and write commands: the address goes big-endian into bytes 2 to 5, the
 * count only into byte 8 with byte 7 zero, 512 bytes are transferred per sector, and each accessor
 * reads its field back.
 */
#include "platform/scsi_command.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

TEST(ScsiCommandTest, BlockCommandsPutLbaBigEndianAndCountInTheLowByteOnly) {
  const ScsiCommand read = Read10Command(0x01020304, 255);
  EXPECT_EQ(read.cdb, (std::array<uint8_t, 10>{0x28, 0, 0x01, 0x02, 0x03, 0x04, 0, 0, 255, 0}));
  EXPECT_EQ(read.transfer_length, 255u * 512u);
  EXPECT_TRUE(read.data_in);
  EXPECT_EQ(read.timeout_seconds, 3000u);
  EXPECT_EQ(read.opcode(), ScsiOpcode::kRead10);
  EXPECT_EQ(read.lba(), 0x01020304u);
  EXPECT_EQ(read.sector_count(), 255);

  // The all-ones address must come back whole.
  const ScsiCommand write = Write10Command(0xFFFFFFFF, 1);
  EXPECT_EQ(write.lba(), 0xFFFFFFFFu);
  EXPECT_EQ(write.cdb[7], 0);
  EXPECT_FALSE(write.data_in);
  EXPECT_EQ(write.timeout_seconds, 1000u);
}

}  // namespace
}  // namespace ririzuv
