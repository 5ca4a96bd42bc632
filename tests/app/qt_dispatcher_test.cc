// Worker threads hand work to the GUI thread and sleep until it has run; a closing window
// releases them at once, and work still queued is dropped.
#include "app/qt_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace ririzuv {
namespace {

TEST(QtDispatcherTest, WorkRunsOnTheGuiThreadAndTheWorkerWaitsForIt) {
  QObject gui;
  QtDispatcher dispatcher(&gui);
  std::atomic<bool> returned{false};
  bool ran_on_gui = false;
  std::thread worker([&] {
    dispatcher.RunOnMainThread(
        [&] { ran_on_gui = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    returned = true;
  });
  while (!returned) QCoreApplication::processEvents();
  worker.join();
  EXPECT_TRUE(ran_on_gui);
}

TEST(QtDispatcherTest, ShutdownReleasesAWaitingWorkerAndDropsItsWork) {
  QObject gui;
  QtDispatcher dispatcher(&gui);
  std::atomic<bool> returned{false};
  bool ran = false;
  std::thread worker([&] {
    dispatcher.RunOnMainThread([&] { ran = true; });
    returned = true;
  });
  // The GUI thread handles no events: the worker can only come back through Shutdown. (Had it
  // not begun waiting yet, it returns at its start instead; either way it must come back.)
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);
  dispatcher.Shutdown();
  worker.join();
  EXPECT_TRUE(returned);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  dispatcher.RunOnMainThread([&] { ran = true; });
  EXPECT_FALSE(ran) << "nothing runs once shut down";
}

}  // namespace
}  // namespace ririzuv
