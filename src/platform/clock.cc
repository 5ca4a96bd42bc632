/*
 * SystemClock measures from its construction on steady_clock and sleeps the real thread.
 * ManualClock keeps an atomic nanosecond count that only Sleep and Advance move, and derives wall
 * time as a fixed start plus that count.
 */
#include "platform/clock.h"

#include <ctime>

#include <thread>

namespace ririzuv {

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

std::chrono::nanoseconds SystemClock::SinceStart() const {
  return std::chrono::steady_clock::now() - start_;
}

std::chrono::system_clock::time_point SystemClock::WallNow() const {
  return std::chrono::system_clock::now();
}

void SystemClock::Sleep(std::chrono::nanoseconds duration) {
  // Zero or negative durations return at once.
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

ManualClock::ManualClock(std::chrono::system_clock::time_point wall_start)
    : wall_start_(wall_start) {}

std::chrono::nanoseconds ManualClock::SinceStart() const {
  return std::chrono::nanoseconds(now_ns_.load());
}

std::chrono::system_clock::time_point ManualClock::WallNow() const {
  // Wall time advances with the manual count; duration_cast truncates to the system clock's
  // resolution.
  return wall_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::nanoseconds(now_ns_.load()));
}

void ManualClock::Sleep(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return;
  now_ns_ += duration.count();
  // Only Sleep adds here, which is how Slept() tells protocol waits from Advance.
  slept_ns_ += duration.count();
}

std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  // A failed query yields zero rather than an error.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return std::chrono::nanoseconds(0);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace ririzuv
