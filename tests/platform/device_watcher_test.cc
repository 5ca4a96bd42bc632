#include "platform/device_watcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/temp_folder.h"

namespace ririzuv {
namespace {

using testing::TempFolder;

TEST(DeviceWatcherTest, FakeDeliversRaisedEventsOnlyWhileStarted) {
  FakeDeviceWatcher watcher;
  std::vector<DeviceEvent> seen;
  EXPECT_FALSE(watcher.RaiseForTest(DeviceChange::kArrived));
  ASSERT_TRUE(watcher.Start([&](const DeviceEvent& e) { seen.push_back(e); }).started);
  EXPECT_TRUE(watcher.RaiseForTest(DeviceChange::kArrived, "/sys/bus/usb/devices/2-1"));
  EXPECT_TRUE(watcher.RaiseForTest(DeviceChange::kRemoved));
  watcher.Stop();
  EXPECT_FALSE(watcher.RaiseForTest(DeviceChange::kArrived));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].change, DeviceChange::kArrived);
  EXPECT_EQ(seen[0].device, "/sys/bus/usb/devices/2-1");
  EXPECT_EQ(seen[1].change, DeviceChange::kRemoved);
}

TEST(DeviceWatcherTest, WithoutTheUdevServiceItSaysWhyInsteadOfStarting) {
  TempFolder root;
  std::unique_ptr<DeviceWatcher> watcher = MakeUdevDeviceWatcher(root.path());
  const WatchStart start = watcher->Start([](const DeviceEvent&) {});
  EXPECT_FALSE(start.started);
  EXPECT_EQ(start.reason,
            "the udev service is not running: disks arriving or leaving are not noticed");
}

// The monitor can be created even where no events come; starting and stopping its thread, and
// starting again, must be clean.
TEST(DeviceWatcherTest, UdevWatcherStartsAndStopsItsThread) {
  TempFolder root;
  root.Write("run/udev/control", "");
  std::unique_ptr<DeviceWatcher> watcher = MakeUdevDeviceWatcher(root.path());
  const WatchStart start = watcher->Start([](const DeviceEvent&) {});
  ASSERT_TRUE(start.started) << start.reason;
  ASSERT_TRUE(watcher->Start([](const DeviceEvent&) {}).started);
  watcher->Stop();
  watcher->Stop();
}

}  // namespace
}  // namespace ririzuv

namespace ririzuv {
namespace {

// Only the disks the product scans restart the quiet period; everything else that comes and
// goes (partitions, loop devices, NVMe) does not.
TEST(DeviceWatcherTest, OnlyScannedWholeDisksCount) {
  for (const char* name : {"sda", "sdj", "sdab"}) EXPECT_TRUE(IsDriveSetDisk(name)) << name;
  for (const char* name : {"sdb1", "loop0", "nvme0n1", "dm-0", "sd", "", "sr0", "sdB"}) {
    EXPECT_FALSE(IsDriveSetDisk(name)) << name;
  }
}

}  // namespace
}  // namespace ririzuv
