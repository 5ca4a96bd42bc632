#include "service/headless_loop.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "monitor/monitor.h"
#include "monitor/monitor_timers.h"

namespace ririzuv {

void HeadlessLoop::RunOnMainThread(const std::function<void()>& work) {
  auto task = std::make_shared<Task>();
  task->work = work;
  std::unique_lock lock(mutex_);
  if (quit_) return;
  tasks_.push_back(task);
  cv_.wait(lock, [&] { return task->done || quit_.load(); });
}

void HeadlessLoop::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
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
      if (tasks_.empty()) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    Measure("handed-over request", task->work);
    {
      std::lock_guard lock(mutex_);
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

void HeadlessLoop::NoteWaitedIdle() {
  if (std::this_thread::get_id() == loop_thread_) last_responsive_ = clock_.SinceStart();
}

void HeadlessLoop::NoteTimerSwitches() {
  // A timer switched on starts a fresh period, as a window's timer does: the first tick comes a
  // whole interval after it was switched on, not at the next point of a grid laid from start.
  const auto now = clock_.SinceStart();
  for (size_t i = 0; i < timers_.size(); ++i) {
    const bool enabled =
        MonitorTimers()[i].has_work && view_.IsTimerEnabled(MonitorTimers()[i].number);
    if (enabled && !timers_[i].enabled) timers_[i].next = now + MonitorTimers()[i].interval;
    timers_[i].enabled = enabled;
  }
}

std::chrono::nanoseconds HeadlessLoop::Turn() {
  NoteResponsive();
  if (idle_) idle_();
  RunPendingTasks();
  NoteTimerSwitches();
  for (size_t i = 0; i < timers_.size(); ++i) {
    const MonitorTimer& spec = MonitorTimers()[i];
    if (!timers_[i].enabled || clock_.SinceStart() < timers_[i].next) continue;
    timers_[i].next = clock_.SinceStart() + spec.interval;
    Monitor& monitor = monitor_;
    Measure(spec.name, [&monitor, tick = spec.tick] { (monitor.*tick)(); });
    NoteTimerSwitches();
  }
  return NextTimerDue();
}

std::chrono::nanoseconds HeadlessLoop::NextTimerDue() const {
  auto next = std::chrono::nanoseconds::max();
  for (const TimerState& t : timers_) {
    if (t.enabled) next = std::min(next, t.next);
  }
  return next;
}

// Resets the timers for a run; returns when the run ends.
std::chrono::nanoseconds HeadlessLoop::StartRun(double seconds) {
  last_responsive_ = clock_.SinceStart();
  const auto start = clock_.SinceStart();
  for (TimerState& t : timers_) t.enabled = false;
  NoteTimerSwitches();
  return start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::duration<double>(seconds));
}

void HeadlessLoop::RunSimulated(double seconds, ManualClock& clock, const SimulatedWorld& world) {
  const auto end = StartRun(seconds);
  while (!quit_.load()) {
    if (seconds > 0 && clock.SinceStart() >= end) break;
    Turn();
    // The workers' steps run here, on the loop thread: a detection blocks the loop for as long as
    // it takes, which the busy figures show.
    auto worker_due = std::chrono::nanoseconds::max();
    Measure("worker steps (inline)", [&] { worker_due = world.run_workers(); });
    // A hand-over may have switched a timer on or off.
    NoteTimerSwitches();
    auto next = std::min({NextTimerDue(), worker_due, world.next_change()});
    if (seconds > 0) next = std::min(next, end);
    // Nothing will ever happen again: waiting would wait for ever.
    if (next == std::chrono::nanoseconds::max()) break;
    const auto now = clock.SinceStart();
    if (next > now) clock.Advance(next - now);
    last_responsive_ = clock.SinceStart();  // waiting idle is not a stall
  }
  Quit();
}

void HeadlessLoop::Run(double seconds) {
  const auto end = StartRun(seconds);
  while (!quit_.load()) {
    if (seconds > 0 && clock_.SinceStart() >= end) break;
    const auto due = Turn();
    // Sleep until the next timer is due; handed-over work, Wake() (Ctrl-C, device changes) and
    // Quit() end the sleep at once. An idle loop wakes for nothing else.
    auto next = due;
    if (seconds > 0) next = std::min(next, end);
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !tasks_.empty() || woken_ || quit_.load(); };
    if (next == std::chrono::nanoseconds::max()) {
      cv_.wait(lock, ready);
    } else {
      const auto wait = std::max(std::chrono::nanoseconds(0), next - clock_.SinceStart());
      cv_.wait_for(lock, wait, ready);
    }
    woken_ = false;
    lock.unlock();
    last_responsive_ = clock_.SinceStart();  // waiting idle is not a stall
  }
  Quit();
}

}  // namespace ririzuv
