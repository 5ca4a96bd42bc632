/*
 * Builds the table of the monitor's five timers once, with each timer's number, interval, Monitor
 * tick method and name; only Timer5 is marked as having no work.
 */
#include "monitor/monitor_timers.h"

#include "monitor/monitor.h"

namespace ririzuv {

const std::array<MonitorTimer, kMonitorTimerCount>& MonitorTimers() {
  using std::chrono::milliseconds;
  // As a function-local static, the table is built on the first call, and every later call returns
  // the same array.
  static const std::array<MonitorTimer, kMonitorTimerCount> kTimers = {{
      {1, milliseconds(1000), &Monitor::Timer1Timer, "Timer1"},  // upgrade progress
      {2, milliseconds(5000), &Monitor::Timer2Timer, "Timer2"},  // status poll
      {3, milliseconds(1000), &Monitor::Timer3Timer, "Timer3"},  // SMART countdown
      {4, milliseconds(500), &Monitor::Timer4Timer, "Timer4"},   // device changes, detection
      {5, milliseconds(1000), &Monitor::Timer5Timer, "Timer5", false},
  }};
  return kTimers;
}

}  // namespace ririzuv
