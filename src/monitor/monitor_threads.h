// The two worker threads of the monitor: DriveDetectThread runs detections off the main thread,
// TRaidThread hands requested work to the main thread one request at a time. Stop() ends both
// and joins them, so closing never leaves a thread behind.
#pragma once

#include <atomic>
#include <thread>

#include "form/main_thread_dispatcher.h"
#include "monitor/monitor.h"

namespace ririzuv {

class MonitorThreads {
 public:
  MonitorThreads(Monitor& monitor, MainThreadDispatcher& dispatcher, Clock& clock)
      : monitor_(monitor), dispatcher_(dispatcher), clock_(clock) {}
  ~MonitorThreads() { Stop(); }

  void Start();
  // Sets ShuttingDown (a running detection ends before its next drive), clears WorkRequest and
  // joins both threads.
  void Stop();
  bool running() const { return detect_.joinable(); }

 private:
  void DriveDetectThread();
  void TRaidThread();

  Monitor& monitor_;
  MainThreadDispatcher& dispatcher_;
  Clock& clock_;
  std::atomic<bool> stop_{false};
  std::thread detect_;
  std::thread raid_;
};

}  // namespace ririzuv
