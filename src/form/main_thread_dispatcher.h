// How worker threads hand work to the main thread: synchronously, the worker waiting until the
// work has run. The window uses a blocking queued call; tests run it inline.
#pragma once

#include <functional>

namespace ririzuv {

class MainThreadDispatcher {
 public:
  virtual ~MainThreadDispatcher() = default;
  // Runs `work` on the main thread and returns when it has run (or will never run because the
  // program is closing).
  virtual void RunOnMainThread(const std::function<void()>& work) = 0;
};

class InlineDispatcher final : public MainThreadDispatcher {
 public:
  void RunOnMainThread(const std::function<void()>& work) override { work(); }
};

}  // namespace ririzuv
