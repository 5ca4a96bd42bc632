// Disks arriving and leaving, the cue to look for enclosures again. Events come on the watcher's
// own thread; the monitor hands them to the main thread (they only restart its quiet period).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ririzuv {

enum class DeviceChange { kArrived, kRemoved };

struct DeviceEvent {
  DeviceChange change = DeviceChange::kArrived;
  std::string device;  // system path of the disk, for traces; may be empty
};

struct WatchStart {
  bool started = false;
  std::string reason;  // why watching is off, to be said once; the program goes on without it
};

class DeviceWatcher {
 public:
  using Callback = std::function<void(const DeviceEvent&)>;
  virtual ~DeviceWatcher() = default;
  // Starts delivering events to `on_event` until Stop() or destruction.
  [[nodiscard]] virtual WatchStart Start(Callback on_event) = 0;
  virtual void Stop() = 0;
};

// libudev monitor on whole disks that belong to the drive set. `root` is where /run/udev is
// looked for (tests pass a tree).
std::unique_ptr<DeviceWatcher> MakeUdevDeviceWatcher(std::filesystem::path root = "/");

// Whether a disk's kernel name ("sdb", "loop0", "sdb1") is one of the drives scanned.
bool IsDriveSetDisk(std::string_view name);

// Delivers only what a test raises, on the test's thread.
class FakeDeviceWatcher final : public DeviceWatcher {
 public:
  WatchStart Start(Callback on_event) override {
    std::lock_guard lock(mutex_);
    on_event_ = std::move(on_event);
    return {true, {}};
  }
  void Stop() override {
    std::lock_guard lock(mutex_);
    on_event_ = nullptr;
  }
  // False when the watcher is not started, as a stopped watcher drops events.
  bool RaiseForTest(DeviceChange change, std::string device = "/sys/bus/usb/devices/1-1") {
    Callback on_event;
    {
      std::lock_guard lock(mutex_);
      on_event = on_event_;
    }
    if (!on_event) return false;
    on_event(DeviceEvent{change, std::move(device)});
    return true;
  }

 private:
  std::mutex mutex_;
  Callback on_event_;
};

}  // namespace ririzuv
