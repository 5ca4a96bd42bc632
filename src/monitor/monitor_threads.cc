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
  if (detect_.joinable()) detect_.join();
  if (raid_.joinable()) raid_.join();
}

void MonitorThreads::DriveDetectThread() {
  while (!stop_.load()) {
    if (!monitor_.DetectThreadStep()) clock_.SleepMs(100);
  }
}

void MonitorThreads::TRaidThread() {
  while (!stop_.load()) {
    monitor_.TRaidThreadStep(dispatcher_);
    clock_.SleepMs(50);
  }
}

}  // namespace ririzuv
