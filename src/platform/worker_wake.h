// A wake-up for a worker thread that sleeps until there is work: whoever hands it work calls
// Notify(), so an idle program's workers sleep instead of looking at their flags on a timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ririzuv {

class WorkerWake {
 public:
  void Notify() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
    }
    cv_.notify_all();
  }
  // Waits until `ready()` holds, Notify() was called, or `limit` has passed.
  template <typename Ready>
  void Wait(std::chrono::milliseconds limit, Ready ready) {
    std::unique_lock lock(mutex_);
    const uint64_t seen = generation_;
    cv_.wait_for(lock, limit, [&] { return generation_ != seen || ready(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t generation_ = 0;
};

}  // namespace ririzuv
