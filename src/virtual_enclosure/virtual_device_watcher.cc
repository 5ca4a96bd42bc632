#include "virtual_enclosure/virtual_device_watcher.h"

#include <algorithm>
#include <string>

#include "platform/thread_name.h"

namespace ririzuv::virtual_enclosure {

namespace {
// Woken a little after the event is due, so the catch-up finds it due rather than a hair early.
constexpr std::chrono::milliseconds kLate(1);
}  // namespace

VirtualDeviceWatcher::VirtualDeviceWatcher(VirtualDriveIo& io, std::chrono::milliseconds period)
    : io_(io), period_(period) {}

WatchStart VirtualDeviceWatcher::Start(Callback on_event) {
  Stop();
  io_.SetHotplugListener([on_event](unsigned drive, bool attached) {
    on_event(DeviceEvent{attached ? DeviceChange::kArrived : DeviceChange::kRemoved,
                         "virtual drive " + std::to_string(drive)});
  });
  stop_ = false;
  if (period_.count() == 0) return {true, {}};
  thread_ = std::thread([this] {
    NameCurrentThread("virtual bus");
    std::unique_lock lock(mutex_);
    while (!stop_) {
      lock.unlock();
      io_.CatchUpNow();
      const std::optional<ScenarioTime> next = io_.NextBusEventIn();
      lock.lock();
      // With no attach or detach ahead there is nothing to announce until stopped. Otherwise
      // look again no later than a period from now (scenario time may run on a manual clock).
      if (!next) {
        wake_.wait(lock, [this] { return stop_; });
      } else {
        wake_.wait_for(lock, std::min<std::chrono::nanoseconds>(period_, *next + kLate),
                       [this] { return stop_; });
      }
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
