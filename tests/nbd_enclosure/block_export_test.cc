// The block-device face of the virtual enclosure: which commands a byte range becomes, how
// partial sectors are kept, and that the controller answers through it as through a disk.
#include "nbd_enclosure/block_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "device/sector_command_frame.h"
#include "platform/clock.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::nbd_enclosure {
namespace {

namespace ve = virtual_enclosure;

struct Command {
  ScsiOpcode opcode;
  uint32_t lba;
  uint32_t count;
  bool operator==(const Command&) const = default;
};

// The emulator with every command written down on its way in.
class RecordingIo final : public DriveIo {
 public:
  explicit RecordingIo(DriveIo& inner) : inner_(inner) {}
  DriveOpenResult Open(unsigned drive, DriveAccess access) override {
    return inner_.Open(drive, access);
  }
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override {
    commands.push_back({command.opcode(), command.lba(), command.sector_count()});
    if (data.size() != command.transfer_length) return false;
    return inner_.Execute(handle, command, data);
  }
  void Close(int handle) override { inner_.Close(handle); }
  std::vector<Command> commands;

 private:
  DriveIo& inner_;
};

struct ExportRig {
  explicit ExportRig(unsigned drive = 1, const ve::Scenario& s = ve::DefaultScenario())
      : io(s, clock), recording(io), block(recording, drive, 64ull << 20) {
    EXPECT_EQ(block.Open(handle), 0);
  }
  ~ExportRig() { block.Close(handle); }

  ManualClock clock;
  ve::VirtualDriveIo io;
  RecordingIo recording;
  BlockExport block;
  int handle = -1;
};

TEST(BlockExportTest, ByteRangesBecomeReadCommandsOfTheSectorsTheyCover) {
  constexpr auto R = ScsiOpcode::kRead10;
  struct Case {
    uint64_t offset;
    size_t length;
    std::vector<Command> expected;
  } cases[] = {
      {17 * 512, 512, {{R, 17, 1}}},
      {0, 4096, {{R, 0, 8}}},
      // Larger than one command may move: split in order.
      {1024, 300 * 512, {{R, 2, 128}, {R, 130, 128}, {R, 258, 44}}},
      // Not on sector boundaries: the covering sectors, in one command.
      {100, 600, {{R, 0, 2}}},
      {511, 2, {{R, 0, 2}}},
  };
  for (const Case& c : cases) {
    ExportRig rig;
    std::vector<uint8_t> out(c.length, 0xEE);
    EXPECT_EQ(rig.block.Read(rig.handle, out, c.offset), 0) << c.offset;
    EXPECT_EQ(rig.recording.commands, c.expected) << c.offset << "+" << c.length;
  }
}

TEST(BlockExportTest, PartialSectorWritesKeepTheBytesAround) {
  ExportRig rig(0);
  std::vector<uint8_t> pattern(1024);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(rig.block.Write(rig.handle, pattern, 0), 0);

  const std::vector<uint8_t> patch = {1, 2, 3, 4};
  ASSERT_EQ(rig.block.Write(rig.handle, patch, 510), 0);
  std::vector<uint8_t> back(1024);
  ASSERT_EQ(rig.block.Read(rig.handle, back, 0), 0);
  std::vector<uint8_t> expected = pattern;
  std::copy(patch.begin(), patch.end(), expected.begin() + 510);
  EXPECT_EQ(back, expected);
}

TEST(BlockExportTest, RangesOutsideTheDeviceAndDetachedDrivesFail) {
  ExportRig rig;
  std::vector<uint8_t> sector(512);
  EXPECT_EQ(rig.block.Read(rig.handle, sector, rig.block.size() - 256), EINVAL);
  EXPECT_EQ(rig.block.Write(rig.handle, sector, rig.block.size()), EINVAL);
  EXPECT_EQ(rig.block.Read(rig.handle, sector, ~uint64_t{0} - 100), EINVAL) << "no overflow";
  EXPECT_TRUE(rig.recording.commands.empty());

  rig.io.SetAttached(1, false);
  EXPECT_EQ(rig.block.Read(rig.handle, sector, 0), EIO);
  int other = -1;
  EXPECT_EQ(rig.block.Open(other), ENOENT);

  // The device never reaches past what READ(10) can address.
  ManualClock clock;
  ve::VirtualDriveIo io(ve::DefaultScenario(), clock);
  EXPECT_EQ(BlockExport(io, 1, ~uint64_t{0}).size(), kMaxExportBytes);
  EXPECT_EQ(BlockExport(io, 1, 1000).size(), 512u);
}

// What a kernel does for a program's SG_IO reads arrives as byte ranges of one sector each: the
// controller answers through the export as it does through the drive itself.
TEST(BlockExportTest, ControllerAnswersAQuerySentAsByteRanges) {
  ExportRig rig;
  std::vector<uint8_t> sector(512);
  uint32_t previous = 0;
  for (uint32_t lba : FrameLbas(BuildShortFrame(kShortQueryHeader, {0x10, 0xCF, 0xDF, 0xEF}))) {
    if (lba == previous) {
      ASSERT_EQ(rig.block.Read(rig.handle, sector, kSeparatorLba * 512ull), 0);
    }
    ASSERT_EQ(rig.block.Read(rig.handle, sector, lba * 512ull), 0);
    previous = lba;
  }
  ASSERT_EQ(rig.block.Read(rig.handle, sector, 17 * 512), 0);
  EXPECT_EQ(std::string(sector.begin(), sector.begin() + 16), "__DORVELT6182A__");
  EXPECT_EQ(rig.io.Log(1)->commands.size(), 1u);
}

}  // namespace
}  // namespace ririzuv::nbd_enclosure
