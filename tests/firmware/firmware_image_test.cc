#include "firmware/firmware_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "firmware/image_file.h"
#include "support/firmware_test_image.h"
#include "support/recording_ui.h"
#include "support/recording_upgrade_view.h"

namespace ririzuv {
namespace {

using testing::MakeTestImage;
using testing::RecordingUi;
using testing::RecordingUpgradeView;
using testing::TestImageSpec;

// A file in memory whose chosen bytes fail to read a number of times (-1: always).
class MemoryImageFile final : public ImageFile {
 public:
  // Accepts or refuses any path, depending only on `openable`.
  bool Open(const std::string&) override { return openable; }
  // The override lets a test report a size past the flash limit without allocating the bytes.
  std::optional<uint64_t> Size() override { return size_override.value_or(bytes.size()); }
  // Every byte of the range is checked before any copy; a positive count fails that many reads and
  // then recovers, while -1 never reaches zero and so fails for ever.
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    for (uint64_t i = offset; i < offset + out.size(); ++i) {
      auto it = failing.find(i);
      if (it != failing.end() && it->second != 0) {
        if (it->second > 0) --it->second;
        return false;
      }
    }
    // A range running past the end fails as a whole; no short read is returned.
    if (offset + out.size() > bytes.size()) return false;
    std::copy_n(bytes.begin() + offset, out.size(), out.begin());
    return true;
  }
  // Counted so a test can check that a good load closes the file exactly once.
  void Close() override { ++closes; }

  std::vector<uint8_t> bytes;
  bool openable = true;
  std::optional<uint64_t> size_override;
  // Offset mapped to the failures it still has left; 0 means it now reads.
  std::map<uint64_t, int> failing;
  int closes = 0;
};

// An enclosure whose identification carries version code `version` and product `high low`.
ImageCheckTarget Target(uint8_t bridge_kind, uint32_t version = 0x14052001, uint8_t high = 0x27,
                        uint8_t low = 0x70) {
  ImageCheckTarget t;
  t.bridge_kind = bridge_kind;
  // The version code goes in big-endian at bytes 46 to 49, so 0x14052001 becomes 14 05 20 01.
  for (int i = 0; i < 4; ++i)
    t.identification[46 + i] = static_cast<uint8_t>(version >> (24 - 8 * i));
  // Bytes 50 and 51 carry the product code's high and low bytes.
  t.identification[50] = high;
  t.identification[51] = low;
  return t;
}

// Each Loader is fresh, so messages, panels, view state and the image belong to a single load, or
// to two loads in sequence where a test needs that.
struct Loader {
  bool Load(std::vector<uint8_t> bytes, const ImageCheckTarget& target = Target(0)) {
    file.bytes = std::move(bytes);
    // The fixed path reappears in the view's file name and in panel 4.
    return LoadFirmwareImage("/media/fw/new.bin", file, target, ui, view, image);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.messages) texts.push_back(m.text);
    return texts;
  }
  MemoryImageFile file;
  RecordingUi ui;
  RecordingUpgradeView view;
  FirmwareImage image;
};

TEST(FirmwareImageTest, GoodImageStaysLoadedWithItsTexts) {
  Loader l;
  const auto bytes = MakeTestImage({.size = 0x10000});
  ASSERT_TRUE(l.Load(bytes));
  EXPECT_EQ(l.image.bytes, bytes);
  EXPECT_TRUE(l.ui.messages.empty());
  EXPECT_EQ(l.view.file_name, "/media/fw/new.bin");
  EXPECT_TRUE(l.view.widened);
  // Panel 4 holds the path, panel 0 the checksum, panel 2 the controller's code from the target
  // and panel 3 the image's code.
  EXPECT_EQ(l.ui.panels[4], "File:/media/fw/new.bin");
  EXPECT_EQ(l.ui.panels[0], ChecksumText(ImageChecksum(bytes)));
  EXPECT_EQ(l.ui.panels[2], "F:14052001");
  EXPECT_EQ(l.ui.panels[3], "C:14052001");
  EXPECT_EQ(l.file.closes, 1);
}

TEST(FirmwareImageTest, ChecksumIsEightUpperCaseDigitsOfTheByteSum) {
  std::vector<uint8_t> bytes(300, 0);
  bytes[0] = 0xFF;
  bytes[299] = 0xFF;
  bytes[150] = 0x01;
  // 0xFF + 0xFF + 0x01 = 0x1FF; the zero bytes add nothing.
  EXPECT_EQ(ImageChecksum(bytes), 0x1FFu);
  EXPECT_EQ(ChecksumText(0x1FF), "Chksum:000001FF");
  EXPECT_EQ(ChecksumText(0xDEADBEEF), "Chksum:DEADBEEF");
  Loader l;
  // An all-zero image fails the GUID check, yet panel 0 has already been set by then.
  l.Load(bytes);  // refused (no GUID), but the sum is shown first
  EXPECT_EQ(l.ui.panels[0], "Chksum:000001FF");
}

// Each header fault shows exactly one box, the first check's, and leaves no image.
TEST(FirmwareImageTest, HeaderChecksStopAtTheFirstFailure) {
  const std::string guid = "Threr are GUID error in the firmware file.\nPlease check it.";
  const std::string sig =
      "Threr are METADATA_SINGATURE error in the firmware file.\nPlease check it.";
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string message;
  };
  // Flipping byte 140 breaks the GUID and writes to bytes 128 to 131 break the signature; when
  // both are broken only the GUID message appears, so the GUID check runs first.
  const std::vector<Case> cases = {
      {"guid", [](auto& b) { b[140] ^= 1; }, guid},
      {"guid and signature",
       [](auto& b) {
         b[140] ^= 1;
         b[128] = 'X';
       },
       guid},
      {"signature", [](auto& b) { b[131] = 'X'; }, sig},
      {"147 bytes", [](auto& b) { b.resize(147); }, guid},
      {"empty", [](auto& b) { b.clear(); }, guid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loader l;
    auto bytes = MakeTestImage({.size = 0x1000});
    c.damage(bytes);
    EXPECT_FALSE(l.Load(bytes));
    EXPECT_FALSE(l.image.loaded());
    ASSERT_EQ(l.ui.messages.size(), 1u);
    EXPECT_EQ(l.ui.messages[0].text, c.message);
    EXPECT_EQ(l.ui.messages[0].caption, "Error");
    EXPECT_EQ(l.ui.messages[0].icon, MessageIcon::kError);
    // The product check would set panel 2, so its absence shows the load stopped at the header.
    EXPECT_EQ(l.ui.panels.count(2), 0u);  // the product check never ran
  }
}

TEST(FirmwareImageTest, ProductCodeCases) {
  struct Case {
    uint32_t controller_version;
    uint8_t controller_high, controller_low;
    uint32_t image_version;
    uint8_t image_high, image_low;
    bool accepted;
  };
  const Case cases[] = {
      // One code at or below the gate: no comparison.
      {0x13122501, 0x12, 0x34, 0x13122500, 0x99, 0x99, true},
      {0x13122500, 0x12, 0x34, 0x14000000, 0x99, 0x99, true},
      {0x13122501, 0x12, 0x34, 0x13122501, 0x99, 0x99, false},
      // The shared 0x27 family: only the first byte counts.
      {0x14000000, 0x27, 0x70, 0x14000000, 0x27, 0x60, true},
      {0x14000000, 0x27, 0x60, 0x14000000, 0x27, 0x00, true},
      {0x14000000, 0x27, 0x70, 0x14000000, 0x28, 0x70, false},
      // Any other product: both bytes.
      {0x14000000, 0x12, 0x34, 0x14000000, 0x12, 0x34, true},
      {0x14000000, 0x12, 0x34, 0x14000000, 0x12, 0x35, false},
      {0x14000000, 0x27, 0x50, 0x14000000, 0x27, 0x70, false},
      // Unsigned comparison: a top bit set is above the gate.
      {0x80000000, 0x12, 0x34, 0xF0000000, 0x12, 0x35, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.controller_version << " "
                                      << +c.controller_high << +c.controller_low << " vs "
                                      << c.image_version << " " << +c.image_high << +c.image_low);
    Loader l;
    const auto bytes = MakeTestImage({.size = 0x2000,
                                      .version_code = c.image_version,
                                      .product_high = c.image_high,
                                      .product_low = c.image_low});
    // The target carries the controller's codes; the image's codes come from MakeTestImage.
    EXPECT_EQ(l.Load(bytes, Target(0, c.controller_version, c.controller_high, c.controller_low)),
              c.accepted);
    EXPECT_EQ(l.image.loaded(), c.accepted);
    if (!c.accepted) {
      ASSERT_EQ(l.ui.messages.size(), 1u);
      EXPECT_EQ(l.ui.messages[0].text, "The firmware is not for this product.\nPlease check it.");
      EXPECT_EQ(l.ui.messages[0].caption, "Error");
    }
  }
}

TEST(FirmwareImageTest, CodesAreShownInHexWithoutLeadingZeros) {
  Loader l;
  l.Load(MakeTestImage({.version_code = 0x00ABCDEF}), Target(0, 0x0000001F));
  // Leading zeros are dropped: 0x0000001F shows as 1F, 0x00ABCDEF as ABCDEF.
  EXPECT_EQ(l.ui.panels[2], "F:1F");
  EXPECT_EQ(l.ui.panels[3], "C:ABCDEF");
}

// A header cut short after the GUID and signature cannot show it fits a kind 0 product; kind 1
// controllers take any image that passes the header checks, and nothing writes F: or C:.
TEST(FirmwareImageTest, ShortHeaderAndBridgeKindOne) {
  // Each size keeps the GUID and signature but cuts the header before the product code.
  for (uint32_t size : {148u, 155u, 161u}) {
    SCOPED_TRACE(size);
    auto bytes = MakeTestImage({.size = 0x1000});
    bytes.resize(size);
    Loader kind0;
    EXPECT_FALSE(kind0.Load(bytes, Target(0)));
    // Kind 0 refuses with the product message, not a header message.
    EXPECT_EQ(kind0.Texts(),
              std::vector<std::string>{"The firmware is not for this product.\nPlease check it."});
    Loader kind1;
    // Kind 1 accepts the same bytes and sets neither code panel.
    EXPECT_TRUE(kind1.Load(bytes, Target(1)));
    EXPECT_EQ(kind1.ui.panels.count(2), 0u);
    EXPECT_EQ(kind1.ui.panels.count(3), 0u);
  }
  Loader kind1;
  // Kind 1 also accepts a full image whose product code differs from the target's.
  EXPECT_TRUE(kind1.Load(MakeTestImage({.product_high = 0x01}), Target(1)));
}

TEST(FirmwareImageTest, ARefusedLoadDropsThePreviousImage) {
  Loader l;
  ASSERT_TRUE(l.Load(MakeTestImage({})));
  auto bad = MakeTestImage({});
  // Byte 129 lies in the signature bytes, so this second load is refused.
  bad[129] = 0;
  EXPECT_FALSE(l.Load(bad));
  // The refused load leaves no image, not the one loaded before it.
  EXPECT_FALSE(l.image.loaded());
}

TEST(FirmwareImageTest, FileThatCannotBeOpenedOrIsTooLarge) {
  Loader unopenable;
  unopenable.file.openable = false;
  EXPECT_FALSE(unopenable.Load(MakeTestImage({})));
  EXPECT_EQ(unopenable.Texts(), std::vector<std::string>{"Fail to open firmware file"});
  EXPECT_EQ(unopenable.ui.messages[0].caption, "Error");
  // Open fails before any read, so no checksum panel is set.
  EXPECT_EQ(unopenable.ui.panels.count(0), 0u);

  Loader huge;
  // One byte past the flash address space is enough to be refused as too large.
  huge.file.size_override = uint64_t{kFlashAddressSpace} + 1;
  EXPECT_FALSE(huge.Load(MakeTestImage({})));
  ASSERT_EQ(huge.ui.messages.size(), 1u);
  EXPECT_EQ(huge.ui.messages[0].text, image_text::kTooLarge);
}

// A byte that fails to read is warned about by its offset and read again, a bounded number of
// times: a transient failure still loads, a dead sector ends the load instead of looping.
TEST(FirmwareImageTest, UnreadableBytesAreRetriedBoundedly) {
  const std::string warning = "Error read from Source file. ByteCount = 70000";
  Loader transient;
  // Three failures: the block read, then two byte reads, so the third byte read succeeds after two
  // warnings.
  transient.file.failing[70000] = 3;  // the block read, then two byte reads
  const auto bytes = MakeTestImage({.size = 0x20000});
  EXPECT_TRUE(transient.Load(bytes));
  EXPECT_EQ(transient.image.bytes, bytes);
  EXPECT_EQ(transient.Texts(), (std::vector<std::string>{warning, warning}));
  EXPECT_EQ(transient.ui.messages[0].caption, "Warning:");
  EXPECT_EQ(transient.ui.messages[0].icon, MessageIcon::kError);

  Loader dead;
  dead.file.failing[70000] = -1;
  EXPECT_FALSE(dead.Load(bytes));
  EXPECT_FALSE(dead.image.loaded());
  // A byte that never reads gets three warnings and then the open-failure text, and the load ends
  // there.
  EXPECT_EQ(dead.Texts(),
            (std::vector<std::string>{warning, warning, warning, "Fail to open firmware file"}));
}

// Only a regular file opens: a FIFO would wait for a writer for ever, and a device has no size
// to check against the flash.
TEST(DiskImageFileTest, OpensRegularFilesOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "image_file_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "image.bin") << "0123456789";
  // A FIFO made here would block an open that waits for a writer; the check must refuse it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A link to a regular file counts as a regular file.
  fs::create_symlink(dir / "image.bin", dir / "link");

  auto file = MakeDiskImageFile();
  // A FIFO, a directory, a missing path and a device are each refused.
  for (const fs::path& refused : {dir / "fifo", dir, dir / "absent", fs::path("/dev/zero")}) {
    EXPECT_FALSE(file->Open(refused.string())) << refused;
  }
  for (const fs::path& opened : {dir / "image.bin", dir / "link"}) {
    ASSERT_TRUE(file->Open(opened.string())) << opened;
    // The ten bytes written above.
    EXPECT_EQ(file->Size(), 10u);
    std::array<uint8_t, 3> tail{};
    // Bytes 7, 8 and 9 are the last three.
    EXPECT_TRUE(file->ReadAt(7, tail));
    EXPECT_EQ(tail, (std::array<uint8_t, 3>{'7', '8', '9'}));
    // From offset 8 only two bytes remain for a three-byte buffer, so the read fails.
    EXPECT_FALSE(file->ReadAt(8, tail)) << "a short read is no read";
  }
  // Removes the folder so the next run starts clean.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ririzuv
