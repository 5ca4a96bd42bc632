// The monitor's worker threads for real: detections run on DriveDetectThread, hand-overs reach
// the test thread through a queue it pumps, and Stop() ends and joins both. The threads sleep on
// the system clock; the enclosure's protocol waits use a manual clock. Every wait here is for a
// condition, with a generous limit, never for a duration.
#include "monitor/monitor_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "monitor_rig.h"

namespace ririzuv {
namespace {

using std::chrono::milliseconds;
using testing::MonitorRig;

constexpr auto kLimit = std::chrono::seconds(60);

// Hands work to the test thread, which runs it in Pump(); the worker waits until it has run or
// the queue is closed (as the window does when it closes).
class QueueDispatcher final : public MainThreadDispatcher {
 public:
  void RunOnMainThread(const std::function<void()>& work) override {
    std::unique_lock lock(mutex_);
    if (closed_) return;
    const uint64_t ticket = ++queued_;
    tasks_.push_back(work);
    cv_.notify_all();
    cv_.wait(lock, [&] { return done_ >= ticket || closed_; });
  }
  // Runs whatever is queued; true when something ran.
  bool Pump() {
    std::unique_lock lock(mutex_);
    bool ran = false;
    while (!tasks_.empty()) {
      auto work = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      work();
      lock.lock();
      ++done_;
      ran = true;
      cv_.notify_all();
    }
    return ran;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  uint64_t queued_ = 0;
  uint64_t done_ = 0;
  bool closed_ = false;
};

// Pumps the dispatcher until `done` holds; false when the limit passed first.
template <typename Done>
bool PumpUntil(QueueDispatcher& dispatcher, Done done) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!dispatcher.Pump()) std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

class MonitorThreadsTest : public ::testing::Test {
 protected:
  ~MonitorThreadsTest() override {
    dispatcher.Close();
    threads.Stop();
  }

  MonitorRig rig;
  Monitor& m = rig.monitor;
  SystemClock real_clock;
  QueueDispatcher dispatcher;
  MonitorThreads threads{m, dispatcher, real_clock};
};

TEST_F(MonitorThreadsTest, StartAndStopJoinBothThreads) {
  threads.Start();
  EXPECT_TRUE(threads.running());
  m.flags.WorkRequest = 0x10;
  threads.Stop();
  EXPECT_FALSE(threads.running());
  EXPECT_EQ(m.flags.ShuttingDown, 1);
  EXPECT_EQ(m.flags.WorkRequest, 0);
  // Stopping twice is harmless.
  threads.Stop();
  EXPECT_FALSE(threads.running());
}

TEST_F(MonitorThreadsTest, DetectionRunsOnTheWorkerAndWorkComesBackToTheMainThread) {
  const std::thread::id main_id = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::thread::id> opening_threads;
  m.Start();  // requests the first detection; counts drives on this thread first
  rig.hooked.on_open = [&](unsigned) {
    std::lock_guard lock(mutex);
    opening_threads.push_back(std::this_thread::get_id());
  };
  std::vector<std::thread::id> work_threads;
  m.hooks.log_pass = [&](uint8_t) { work_threads.push_back(std::this_thread::get_id()); };
  m.hooks.smart_fetch = [&](uint8_t) { work_threads.push_back(std::this_thread::get_id()); };

  threads.Start();
  ASSERT_TRUE(PumpUntil(dispatcher, [&] { return m.flags.DetectDone.load() == 1; }));
  EXPECT_EQ(m.detections_run(), 1);
  EXPECT_EQ(m.flags.DetectInProgress, 0);
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(opening_threads.empty());
    for (const auto& id : opening_threads) EXPECT_NE(id, main_id);
    opening_threads.clear();
  }

  // Adopted on the main thread; the poll and the SMART requests are handed back one by one.
  m.Timer4Timer();
  ASSERT_EQ(m.current().count, 2);
  ASSERT_EQ(m.flags.WorkRequest, 0x29);
  ASSERT_TRUE(PumpUntil(dispatcher, [&] { return (m.flags.WorkRequest & 0x2F) == 0; }));
  ASSERT_EQ(work_threads.size(), 3u);  // poll, thresholds, data
  for (const auto& id : work_threads) EXPECT_EQ(id, main_id);
  EXPECT_EQ(rig.view.Text("Label18"), "Normal");

  // A second request is served too.
  m.flags.WorkRequest |= work::kPoll;
  ASSERT_TRUE(PumpUntil(dispatcher, [&] { return (m.flags.WorkRequest & 0x2F) == 0; }));
  EXPECT_EQ(work_threads.size(), 4u);
  dispatcher.Close();
  threads.Stop();
  EXPECT_EQ(m.detections_run(), 1);
}

TEST_F(MonitorThreadsTest, StopDuringADetectionEndsItBetweenDrives) {
  m.Start();
  const uint32_t drive2_opens = rig.io.Stats(2).opens;
  std::mutex mutex;
  std::condition_variable cv;
  bool at_drive1 = false;
  bool armed = true;
  // Holds the worker at its first open of drive 1 until the window starts closing.
  rig.hooked.on_open = [&](unsigned drive) {
    std::unique_lock lock(mutex);
    if (drive != 1 || !armed) return;
    armed = false;
    at_drive1 = true;
    cv.notify_all();
    cv.wait_for(lock, kLimit, [&] { return m.flags.ShuttingDown.load() == 1; });
  };

  threads.Start();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, kLimit, [&] { return at_drive1; }));
  }
  std::thread closer([&] {
    dispatcher.Close();
    threads.Stop();  // sets ShuttingDown, then joins
  });
  while (m.flags.ShuttingDown.load() == 0) std::this_thread::sleep_for(milliseconds(1));
  { std::lock_guard lock(mutex); }  // the hook is now either waiting or about to see the flag
  cv.notify_all();
  closer.join();

  EXPECT_FALSE(threads.running());
  EXPECT_EQ(m.flags.DetectDone, 1);
  EXPECT_EQ(m.flags.DetectInProgress, 0);
  EXPECT_EQ(rig.io.Stats(2).opens, drive2_opens);  // the run ended before drive 2
}

}  // namespace
}  // namespace ririzuv
