// A main loop without a window: runs the monitor's five timers at their intervals and the work
// the worker threads hand over, on the thread that calls Run(). Used by `ririzuvctl monitor`.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "form/form_view.h"
#include "form/main_thread_dispatcher.h"
#include "platform/clock.h"

namespace ririzuv {

class Monitor;

class HeadlessLoop final : public MainThreadDispatcher {
 public:
  // Built on the thread that will call Run(): that thread is the loop's main thread.
  HeadlessLoop(Monitor& monitor, FormView& view, Clock& clock)
      : monitor_(monitor), view_(view), clock_(clock), loop_thread_(std::this_thread::get_id()) {}

  // Workers call this; it waits until the loop has run the work, or the loop has stopped.
  void RunOnMainThread(const std::function<void()>& work) override;

  // Runs until Quit() or until `seconds` (when positive) have passed on the clock.
  void Run(double seconds);

  // What a run in simulated time must know besides the timers: the monitor's workers, run on the
  // loop thread, and the world outside (a scenario's next event or fault edge).
  struct SimulatedWorld {
    // Runs the worker steps that are due now; returns when a worker next wants to look.
    std::function<std::chrono::nanoseconds()> run_workers;
    // When the world next changes on its own; nanoseconds::max() when never.
    std::function<std::chrono::nanoseconds()> next_change;
  };
  // Run() on a manual clock that only this loop moves: whenever nothing can run, time jumps to
  // the earliest due timer, worker wake-up or world change. Nothing waits in real time, so an
  // hour of monitoring takes as long as its commands take to compute.
  void RunSimulated(double seconds, ManualClock& clock, const SimulatedWorld& world);
  // One turn of the loop: the idle call, pending hand-overs, and every enabled timer that is
  // due. Returns when the next enabled timer is due (nanoseconds::max() when none is).
  std::chrono::nanoseconds Turn();
  void Quit();
  // Makes the loop take a turn now (from any thread): an event it should look at has come.
  void Wake();
  // Called on every loop turn (e.g. to deliver device-change events).
  void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }

  // The longest the loop thread was busy in one go (a timer tick or a handed-over request),
  // measured on the clock: how long a window would have stopped responding.
  struct BusyRecord {
    std::chrono::nanoseconds longest{0};
    std::string what;
  };
  const BusyRecord& longest_busy() const { return longest_busy_; }
  // The longest time without a chance to handle events: between loop turns, or between the
  // pending-event calls a long step makes on the loop thread. Call it from those calls.
  void NoteResponsive();
  // After a deliberate idle wait on the loop thread (a pause between queries): responsive again
  // from now, the wait not counted as a stall.
  void NoteWaitedIdle();
  std::chrono::nanoseconds longest_stall() const { return longest_stall_; }

 private:
  struct Task {
    std::function<void()> work;
    bool done = false;
  };
  void RunPendingTasks();
  void NoteTimerSwitches();
  void Measure(const char* what, const std::function<void()>& step);
  std::chrono::nanoseconds NextTimerDue() const;
  std::chrono::nanoseconds StartRun(double seconds);

  Monitor& monitor_;
  FormView& view_;
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Task>> tasks_;
  std::atomic<bool> quit_{false};
  bool woken_ = false;  // under mutex_
  std::function<void()> idle_;
  BusyRecord longest_busy_;
  std::chrono::nanoseconds longest_stall_{0};
  std::chrono::nanoseconds last_responsive_{0};
  const std::thread::id loop_thread_;
  struct TimerState {
    bool enabled = false;
    std::chrono::nanoseconds next{0};
  };
  std::array<TimerState, 5> timers_{};
};

}  // namespace ririzuv
