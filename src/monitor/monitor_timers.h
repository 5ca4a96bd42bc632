// The window's five timers as one table: which Monitor method each runs and how often. The
// window's QTimers and the console loop are both built from it.
#pragma once

#include <array>
#include <chrono>

namespace ririzuv {

class Monitor;

struct MonitorTimer {
  int number;  // Timer1 .. Timer5
  std::chrono::milliseconds interval;
  void (Monitor::*tick)();
  const char* name;
  // False for a timer whose tick does nothing: it is switched on and off like the others, but
  // no loop wakes up for it.
  bool has_work = true;
};

inline constexpr int kMonitorTimerCount = 5;
const std::array<MonitorTimer, kMonitorTimerCount>& MonitorTimers();

}  // namespace ririzuv
