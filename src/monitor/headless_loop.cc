#include "monitor/headless_loop.h"

#include <array>
#include <chrono>

#include "monitor/monitor.h"

namespace ririzuv {

void HeadlessLoop::RunOnMainThread(const std::function<void()>& work) {
  auto task = std::make_shared<Task>();
  task->work = work;
  std::unique_lock lock(mutex_);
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
      if (tasks_.empty()) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    task->work();
    {
      std::lock_guard lock(mutex_);
      task->done = true;
    }
    cv_.notify_all();
  }
}

void HeadlessLoop::Run(double seconds) {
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
    if (idle_) idle_();
    RunPendingTasks();
    for (Timer& t : timers) {
      if (now < t.next) continue;
      t.next = now + t.interval;
      if (!view_.IsTimerEnabled(t.number)) continue;
      switch (t.number) {
        case 1: monitor_.Timer1Timer(); break;
        case 2: monitor_.Timer2Timer(); break;
        case 3: monitor_.Timer3Timer(); break;
        case 4: monitor_.Timer4Timer(); break;
        case 5: monitor_.Timer5Timer(); break;
      }
    }
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, milliseconds(10), [&] { return !tasks_.empty() || quit_.load(); });
  }
  Quit();
}

}  // namespace ririzuv
