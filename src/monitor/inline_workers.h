// The monitor's two workers run on the loop's own thread, one step at a time in a fixed order,
// for runs in simulated time: the same hand-overs as MonitorThreads makes, with no thread to
// schedule them differently from one run to the next.
#pragma once

#include <chrono>

#include "form/main_thread_dispatcher.h"
#include "monitor/monitor.h"
#include "platform/clock.h"

namespace ririzuv {

class InlineMonitorWorkers {
 public:
  InlineMonitorWorkers(Monitor& monitor, Clock& clock) : monitor_(monitor), clock_(clock) {}

  // Runs every worker step that could run at the clock's present: a requested detection first,
  // then the hand-overs the request worker would make. Returns when a worker next looks at its
  // flags on its own (nanoseconds::max() when both only wait to be woken by new work).
  std::chrono::nanoseconds RunDue();

 private:
  Monitor& monitor_;
  Clock& clock_;
  InlineDispatcher dispatcher_;
  // The request worker waits this long between hand-overs while work is still pending.
  std::chrono::nanoseconds raid_next_{0};
};

}  // namespace ririzuv
