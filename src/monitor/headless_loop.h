// A main loop without a window: runs the monitor's five timers at their intervals and the work
// the worker threads hand over, on the thread that calls Run(). Used by `ririzuvctl monitor`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "monitor/form_view.h"
#include "monitor/main_thread_dispatcher.h"
#include "platform/clock.h"

namespace ririzuv {

class Monitor;

class HeadlessLoop final : public MainThreadDispatcher {
 public:
  HeadlessLoop(Monitor& monitor, FormView& view, Clock& clock)
      : monitor_(monitor), view_(view), clock_(clock) {}

  // Workers call this; it waits until the loop has run the work, or the loop has stopped.
  void RunOnMainThread(const std::function<void()>& work) override;

  // Runs until Quit() or until `seconds` (when positive) have passed on the clock.
  void Run(double seconds);
  void Quit();
  // Called on every loop turn (e.g. to deliver device-change events).
  void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }

 private:
  struct Task {
    std::function<void()> work;
    bool done = false;
  };
  void RunPendingTasks();

  Monitor& monitor_;
  FormView& view_;
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Task>> tasks_;
  std::atomic<bool> quit_{false};
  std::function<void()> idle_;
};

}  // namespace ririzuv
