/*
 * Runs the monitor's timers and the workers' handed-over work on the one thread that calls Run.
 * RunOnMainThread queues a Task and blocks on cv_ until RunPendingTasks, called every loop turn,
 * sets done, or until Quit. Run fires each due timer the view has enabled and times every callback
 * and task with Measure. Between turns it sleeps on the same condition variable, so new work or
 * Quit wakes it early.
 */
#include "monitor/headless_loop.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "monitor/monitor.h"

namespace ririzuv {

void HeadlessLoop::RunOnMainThread(const std::function<void()>& work) {
  // Shared ownership keeps the task valid in the queue even after a caller released by Quit has
  // returned.
  auto task = std::make_shared<Task>();
  task->work = work;
  std::unique_lock lock(mutex_);
  // After Quit the work is dropped unrun and the caller returns at once.
  if (quit_) return;
  tasks_.push_back(task);
  cv_.wait(lock, [&] { return task->done || quit_.load(); });
}

void HeadlessLoop::Quit() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  cv_.notify_all();
}

void HeadlessLoop::RunPendingTasks() {
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::lock_guard lock(mutex_);
      // The lock is released while work runs, so workers can queue more. Tasks queued meanwhile
      // are served in the same call.
      if (tasks_.empty()) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    Measure("handed-over request", task->work);
    {
      std::lock_guard lock(mutex_);
      // done is set under the mutex, so the waiter's predicate cannot miss it between its check
      // and its wait.
      task->done = true;
    }
    cv_.notify_all();
  }
}

void HeadlessLoop::Measure(const char* what, const std::function<void()>& step) {
  const auto start = clock_.SinceStart();
  step();
  const auto busy = clock_.SinceStart() - start;
  if (busy > longest_busy_.longest) longest_busy_ = {busy, what};
}

void HeadlessLoop::NoteResponsive() {
  if (std::this_thread::get_id() != loop_thread_) return;
  const auto now = clock_.SinceStart();
  longest_stall_ = std::max(longest_stall_, now - last_responsive_);
  last_responsive_ = now;
}

void HeadlessLoop::Run(double seconds) {
  last_responsive_ = clock_.SinceStart();
  using std::chrono::milliseconds;
  struct Timer {
    int number;
    milliseconds interval;
    std::chrono::nanoseconds next;
  };
  const auto start = clock_.SinceStart();
  std::array<Timer, 5> timers = {{{1, milliseconds(1000), start + milliseconds(1000)},
                                  {2, milliseconds(5000), start + milliseconds(5000)},
                                  {3, milliseconds(1000), start + milliseconds(1000)},
                                  {4, milliseconds(500), start + milliseconds(500)},
                                  {5, milliseconds(1000), start + milliseconds(1000)}}};
  const auto end = start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::duration<double>(seconds));
  while (!quit_.load()) {
    const auto now = clock_.SinceStart();
    if (seconds > 0 && now >= end) break;
    NoteResponsive();
    if (idle_) idle_();
    RunPendingTasks();
    for (Timer& t : timers) {
      if (now < t.next) continue;
      // The next due time counts from now, not from the missed due time, so a late turn shifts
      // later ticks instead of firing a backlog. Disabled timers advance too.
      t.next = now + t.interval;
      if (!view_.IsTimerEnabled(t.number)) continue;
      switch (t.number) {
        case 1:
          Measure("Timer1", [&] { monitor_.Timer1Timer(); });
          break;
        case 2:
          Measure("Timer2", [&] { monitor_.Timer2Timer(); });
          break;
        case 3:
          Measure("Timer3", [&] { monitor_.Timer3Timer(); });
          break;
        case 4:
          Measure("Timer4", [&] { monitor_.Timer4Timer(); });
          break;
        case 5:
          Measure("Timer5", [&] { monitor_.Timer5Timer(); });
          break;
      }
    }
    // Sleep until the next timer is due (at most 100 ms, so Ctrl-C and device changes are
    // seen promptly); handed-over work wakes the loop at once.
    auto next = now + milliseconds(100);
    for (const Timer& t : timers) next = std::min(next, t.next);
    if (seconds > 0) next = std::min(next, end);
    const auto wait = std::max(std::chrono::nanoseconds(0), next - clock_.SinceStart());
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, wait, [&] { return !tasks_.empty() || quit_.load(); });
    lock.unlock();
    last_responsive_ = clock_.SinceStart();  // waiting idle is not a stall
  }
  // Quit here releases any worker still waiting in RunOnMainThread when the run ends by time.
  Quit();
}

}  // namespace ririzuv
