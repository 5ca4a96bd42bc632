// USB arrivals and removals of the virtual set-up: a scenario's attach and detach events (and
// tests' SetAttached) announced like a USB bus would, so the monitor's hot-plug path runs on
// the virtual enclosure too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/device_watcher.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::virtual_enclosure {

class VirtualDeviceWatcher final : public DeviceWatcher {
 public:
  // Looks at the scenario's timeline when its next attach or detach is due, and at least every
  // `period` of real time while one is ahead, like a bus that lives in the real world, so events
  // are announced when they are due even while nothing reads the drives. With none ahead it
  // sleeps until stopped. (Through the Clock, a manual clock would spin here and race the
  // scenario ahead.)
  // A period of 0 starts no thread: in simulated time the loop itself calls CatchUpNow() at each
  // turn, so events are announced at their exact time and in a fixed order.
  explicit VirtualDeviceWatcher(VirtualDriveIo& io,
                                std::chrono::milliseconds period = std::chrono::milliseconds(250));
  ~VirtualDeviceWatcher() override { Stop(); }

  WatchStart Start(Callback on_event) override;
  void Stop() override;

 private:
  VirtualDriveIo& io_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ririzuv::virtual_enclosure
