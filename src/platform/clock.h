// Every wait and every time stamp of the product goes through a Clock, so tests can run a
// 3-second reply limit or a 5-second poll period instantly with the manual clock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ririzuv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since the clock was created.
  virtual std::chrono::nanoseconds SinceStart() const = 0;
  // Wall-clock time, for time stamps shown to the user and file names.
  virtual std::chrono::system_clock::time_point WallNow() const = 0;
  virtual void Sleep(std::chrono::nanoseconds duration) = 0;

  // Milliseconds since start, wrapping like a 32-bit tick counter.
  uint32_t TickCountMs() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SinceStart()).count());
  }
  void SleepMs(uint32_t ms) { Sleep(std::chrono::milliseconds(ms)); }
  // Whether a wait on this clock is a wait in real time, so something else that waits in real
  // time (an event loop's timer) may stand in for Sleep.
  virtual bool PassesInRealTime() const { return false; }
};

// CPU time the calling thread has used so far (for telling the emulator's cost from the product's).
std::chrono::nanoseconds ThreadCpuTime();

class SystemClock final : public Clock {
 public:
  SystemClock();
  std::chrono::nanoseconds SinceStart() const override;
  std::chrono::system_clock::time_point WallNow() const override;
  void Sleep(std::chrono::nanoseconds duration) override;
  bool PassesInRealTime() const override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
};

// Time moves only when someone sleeps or the test advances it. Safe to share between threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point wall_start =
                           std::chrono::system_clock::time_point(std::chrono::seconds(1796083200)));
  std::chrono::nanoseconds SinceStart() const override;
  std::chrono::system_clock::time_point WallNow() const override;
  void Sleep(std::chrono::nanoseconds duration) override;
  // Moves time as if something else had waited; not counted in Slept().
  void Advance(std::chrono::nanoseconds duration) {
    if (duration.count() > 0) now_ns_ += duration.count();
  }
  // Total time spent in Sleep() calls (not Advance), for tests that count protocol waits.
  std::chrono::nanoseconds Slept() const { return std::chrono::nanoseconds(slept_ns_.load()); }

 private:
  std::chrono::system_clock::time_point wall_start_;
  std::atomic<int64_t> now_ns_{0};
  std::atomic<int64_t> slept_ns_{0};
};

}  // namespace ririzuv
