// Hands the worker threads' work to the GUI thread and waits for it, without ever blocking a
// closing window: once Shutdown() is called, waiting workers return and queued work is dropped.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "form/main_thread_dispatcher.h"

class QObject;

namespace ririzuv {

class QtDispatcher final : public MainThreadDispatcher {
 public:
  explicit QtDispatcher(QObject* gui_object) : gui_object_(gui_object) {}
  void RunOnMainThread(const std::function<void()>& work) override;
  void Shutdown();

 private:
  // Shared with work still queued on the GUI thread, which may run after this object is gone.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;  // a hand-over finished, or Shutdown
    bool alive = true;
  };
  QObject* gui_object_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace ririzuv
