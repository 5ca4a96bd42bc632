#include "monitor/inline_workers.h"

namespace ririzuv {

namespace {
// The request worker's pause while work waits (a detection runs, or more than one request).
constexpr auto kRaidRetry = std::chrono::milliseconds(50);
}  // namespace

std::chrono::nanoseconds InlineMonitorWorkers::RunDue() {
  MonitorFlags& f = monitor_.flags;
  auto pending = [&] { return (f.WorkRequest.load() & work::kRequestMask) != 0; };
  for (;;) {
    if (f.ShuttingDown.load()) return std::chrono::nanoseconds::max();
    // The detection worker wakes the moment a detection is requested and runs it to the end.
    if (monitor_.DetectThreadStep()) continue;
    if (!pending() || clock_.SinceStart() < raid_next_) break;
    // As the thread does: one step, then a pause before the next while work is left.
    monitor_.TRaidThreadStep(dispatcher_);
    if (pending()) raid_next_ = clock_.SinceStart() + kRaidRetry;
  }
  return pending() ? raid_next_ : std::chrono::nanoseconds::max();
}

}  // namespace ririzuv
