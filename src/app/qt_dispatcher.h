// Hands the worker threads' work to the GUI thread and waits for it, without ever blocking a
// closing window: once Shutdown() is called, waiting workers return and queued work is dropped.
#pragma once

#include <atomic>
#include <memory>

#include "form/main_thread_dispatcher.h"

class QObject;

namespace ririzuv {

class QtDispatcher final : public MainThreadDispatcher {
 public:
  explicit QtDispatcher(QObject* gui_object) : gui_object_(gui_object) {}
  void RunOnMainThread(const std::function<void()>& work) override;
  void Shutdown() { alive_->store(false); }

 private:
  QObject* gui_object_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace ririzuv
