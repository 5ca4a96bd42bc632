#include "virtual_enclosure/virtual_device_watcher.h"

#include <string>

namespace ririzuv::virtual_enclosure {

VirtualDeviceWatcher::VirtualDeviceWatcher(VirtualDriveIo& io, std::chrono::milliseconds period)
    : io_(io), period_(period) {}

WatchStart VirtualDeviceWatcher::Start(Callback on_event) {
  Stop();
  io_.SetHotplugListener([on_event](unsigned drive, bool attached) {
    on_event(DeviceEvent{attached ? DeviceChange::kArrived : DeviceChange::kRemoved,
                         "virtual drive " + std::to_string(drive)});
  });
  stop_ = false;
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      lock.unlock();
      io_.CatchUpNow();
      lock.lock();
      wake_.wait_for(lock, period_, [this] { return stop_; });
    }
  });
  return {true, {}};
}

void VirtualDeviceWatcher::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  io_.SetHotplugListener(nullptr);
}

}  // namespace ririzuv::virtual_enclosure
