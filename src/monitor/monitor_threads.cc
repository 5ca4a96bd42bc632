#include "monitor/monitor_threads.h"

namespace ririzuv {

void MonitorThreads::Start() {
  if (running()) return;
  stop_ = false;
  detect_ = std::thread([this] { DriveDetectThread(); });
  raid_ = std::thread([this] { TRaidThread(); });
}

void MonitorThreads::Stop() {
  monitor_.flags.ShuttingDown = 1;
  monitor_.flags.WorkRequest = 0;
  stop_ = true;
  monitor_.flags.wake.Notify();
  if (detect_.joinable()) detect_.join();
  if (raid_.joinable()) raid_.join();
}

// Both workers sleep until woken for work (or Stop); the second-long limit is a safety net for a
// request made without a wake-up, not the way work normally arrives.
constexpr auto kIdleLimit = std::chrono::milliseconds(1000);

void MonitorThreads::DriveDetectThread() {
  MonitorFlags& f = monitor_.flags;
  while (!stop_.load()) {
    if (monitor_.DetectThreadStep()) continue;
    f.wake.Wait(kIdleLimit, [&] { return stop_.load() || f.DetectRequest.load() != 0; });
  }
}

void MonitorThreads::TRaidThread() {
  MonitorFlags& f = monitor_.flags;
  auto pending = [&] { return (f.WorkRequest.load() & work::kRequestMask) != 0; };
  while (!stop_.load()) {
    monitor_.TRaidThreadStep(dispatcher_);
    // Work still waiting (a detection runs, or more than one request): look again in 50 ms, as
    // the hand-over always has; with nothing waiting, sleep until woken.
    if (pending()) {
      clock_.SleepMs(50);
      continue;
    }
    f.wake.Wait(kIdleLimit,
                [&] { return stop_.load() || (pending() && !f.DetectInProgress.load()); });
  }
}

}  // namespace ririzuv
