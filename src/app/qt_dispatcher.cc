#include "app/qt_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace ririzuv {

void QtDispatcher::Shutdown() {
  {
    std::lock_guard lock(state_->mutex);
    state_->alive = false;
  }
  state_->changed.notify_all();
}

// The worker sleeps until its work has run or the window is closing; nothing wakes it on a timer.
void QtDispatcher::RunOnMainThread(const std::function<void()>& work) {
  std::shared_ptr<State> state = state_;
  {
    std::lock_guard lock(state->mutex);
    if (!state->alive) return;
  }
  if (QThread::currentThread() == gui_object_->thread()) {
    work();
    return;
  }
  auto done = std::make_shared<bool>(false);  // under state->mutex
  QMetaObject::invokeMethod(
      gui_object_,
      [work, done, state] {
        bool alive = false;
        {
          std::lock_guard lock(state->mutex);
          alive = state->alive;
        }
        if (alive) work();
        {
          std::lock_guard lock(state->mutex);
          *done = true;
        }
        state->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return *done || !state->alive; });
}

}  // namespace ririzuv
