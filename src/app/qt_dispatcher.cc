#include "app/qt_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>
#include <future>

namespace ririzuv {

void QtDispatcher::RunOnMainThread(const std::function<void()>& work) {
  if (!alive_->load()) return;
  if (QThread::currentThread() == gui_object_->thread()) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  auto alive = alive_;
  QMetaObject::invokeMethod(
      gui_object_,
      [work, done, alive] {
        if (alive->load()) work();
        done->set_value();
      },
      Qt::QueuedConnection);
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (!alive->load()) return;
  }
}

}  // namespace ririzuv
