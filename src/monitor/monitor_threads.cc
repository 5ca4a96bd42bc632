#include "monitor/monitor_threads.h"

#include "platform/thread_name.h"

namespace ririzuv {

void MonitorThreads::Start() {
  if (running()) return;
  stop_ = false;
  detect_ = std::thread([this] {
    NameCurrentThread("detect");
    DriveDetectThread();
  });
  raid_ = std::thread([this] {
    NameCurrentThread("raid");
    TRaidThread();
  });
}

void MonitorThreads::Stop() {
  monitor_.flags.ShuttingDown = 1;
  monitor_.flags.WorkRequest = 0;
  stop_ = true;
  monitor_.flags.wake.Notify();
  if (detect_.joinable()) detect_.join();
  if (raid_.joinable()) raid_.join();
}

// Both workers sleep until woken for work (or Stop). Every request comes with a wake-up; the
// limit is only a safety net for one that does not, long enough that an idle monitor is not
// woken for nothing every second.
constexpr auto kIdleLimit = std::chrono::seconds(10);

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
