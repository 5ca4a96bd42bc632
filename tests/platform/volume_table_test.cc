/*
 * Builds a fake /sys/block and /proc/self/mountinfo under a temp folder and checks the volumes the
 * Linux table derives from them. Sizes and offsets come out in bytes, sectors times 512, and a
 * partition counts as mounted by its device number or by its source path.
 */
#include "platform/volume_table.h"

#include <gtest/gtest.h>

#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

using testing::TempFolder;

class VolumeTableTest : public ::testing::Test {
 protected:
  // Sizes are in 512-byte sectors, matching the logical block size written here.
  void Disk(const std::string& name, const std::string& dev, int removable, uint64_t size) {
    tree_.Write("sys/block/" + name + "/dev", dev + "\n");
    tree_.Write("sys/block/" + name + "/removable", std::to_string(removable) + "\n");
    tree_.Write("sys/block/" + name + "/size", std::to_string(size) + "\n");
    tree_.Write("sys/block/" + name + "/queue/logical_block_size", "512\n");
  }
  // A partition lives in its disk's folder and is marked by its partition file.
  void Partition(const std::string& disk, const std::string& name, const std::string& dev,
                 uint64_t start, uint64_t size) {
    const std::string dir = "sys/block/" + disk + "/" + name + "/";
    tree_.Write(dir + "partition", "1\n");
    tree_.Write(dir + "dev", dev + "\n");
    tree_.Write(dir + "start", std::to_string(start) + "\n");
    tree_.Write(dir + "size", std::to_string(size) + "\n");
  }
  // Builds a fresh table over the tree on each call, so later writes to the tree are seen.
  std::vector<Volume> List() { return MakeLinuxVolumeTable(tree_.path())->List(); }

  TempFolder tree_;
};

TEST_F(VolumeTableTest, ListsPartitionsAndWholeDiskFilesystemsOfSdDisksByName) {
  Disk("sdb", "8:16", 0, 7814037168);
  Partition("sdb", "sdb2", "8:18", 1050624, 409600);
  Partition("sdb", "sdb1", "8:17", 2048, 1048576);
  Disk("sda", "8:0", 0, 1000000);
  Partition("sda", "sda1", "8:1", 2048, 997952);
  Disk("sdc", "8:32", 1, 31116288);  // a stick formatted without a partition table
  Disk("sdd", "8:48", 0, 5000);      // blank disk: no partitions, nothing mounted
  Disk("nvme0n1", "259:0", 0, 1000215216);
  Partition("nvme0n1", "nvme0n1p1", "259:1", 2048, 1000000);
  Disk("sdaa", "65:160", 0, 100);  // beyond the single-letter drives
  Partition("sdaa", "sdaa1", "65:161", 2048, 50);
  tree_.Write("proc/self/mountinfo",
              "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
              "30 28 259:1 / / rw,relatime - ext4 /dev/nvme0n1p1 rw\n"
              "41 28 8:17 / /media/a rw shared:5 - ext4 /dev/sdb1 rw\n"
              "42 28 8:32 / /media/stick rw - vfat /dev/sdc rw\n"
              "43 28 0:45 / /media/b rw - btrfs /dev/sda1 rw\n");

  // The nvme disk, sdaa and the blank sdd stay out, while sdb2 is listed unmounted beside its
  // mounted sibling. The second field is shared by a disk's partitions: sda 0, sdb 1, sdc 2.
  const std::vector<Volume> expected = {
      {"sda1", 0, 2048ull * 512, 997952ull * 512, kDriveTypeFixed, true},  // by source path
      {"sdb1", 1, 2048ull * 512, 1048576ull * 512, kDriveTypeFixed, true},
      {"sdb2", 1, 1050624ull * 512, 409600ull * 512, kDriveTypeFixed, false},
      {"sdc", 2, 0, 31116288ull * 512, kDriveTypeRemovable, true},
  };
  EXPECT_EQ(List(), expected);
}

TEST_F(VolumeTableTest, AnEmptyOrMissingTreeHasNoVolumes) {
  EXPECT_TRUE(List().empty());
  Disk("sda", "8:0", 0, 1000);  // no mountinfo at all: the disk is not mounted
  EXPECT_TRUE(List().empty());
}

}  // namespace
}  // namespace ririzuv
