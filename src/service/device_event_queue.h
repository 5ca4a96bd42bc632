// USB arrivals and removals on their way from the watcher's thread to the loop thread.
#pragma once

#include <deque>
#include <mutex>

#include "platform/device_watcher.h"

namespace ririzuv {

class DeviceEventQueue {
 public:
  // From any thread.
  void Push(const DeviceEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
  }
  // On the loop thread: everything that came since the last call, oldest first.
  std::deque<DeviceEvent> TakeAll() {
    std::deque<DeviceEvent> taken;
    std::lock_guard lock(mutex_);
    taken.swap(events_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::deque<DeviceEvent> events_;
};

}  // namespace ririzuv
