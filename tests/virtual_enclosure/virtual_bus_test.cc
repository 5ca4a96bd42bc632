// The virtual bus announces a scenario's attach and detach when they are due, and has nothing
// to look at (so no reason to wake) when none is ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_device_watcher.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::virtual_enclosure {
namespace {

using std::chrono::seconds;

// Checks that VirtualDriveIo counts down on a ManualClock to its scenario's next bus event, and
// that VirtualDeviceWatcher reports the removal and then the arrival once the clock passes each
// one. The helper loads the scenario from the configured directory and records a load failure as a
// test failure.
Scenario UnpluggedAt8PluggedAt20() {
  ScenarioResult r = LoadScenarioFile(std::string(RIRIZUV_SCENARIO_DIR) +
                                      "/enclosure-unplugged.json");
  EXPECT_TRUE(r.ok()) << r.error;
  return r.scenario;
}

TEST(VirtualBusTest, NextBusEventCountsDownAndEndsWithTheLastOne) {
  ManualClock clock;
  VirtualDriveIo io(UnpluggedAt8PluggedAt20(), clock);
  EXPECT_EQ(io.NextBusEventIn(), seconds(8));
  clock.Advance(seconds(5));
  EXPECT_EQ(io.NextBusEventIn(), seconds(3));
  clock.Advance(seconds(4));
  // CatchUpNow consumes the event at 8s, so the countdown moves on to the one at 20s: 20 − 9 = 11.
  io.CatchUpNow();
  EXPECT_EQ(io.NextBusEventIn(), seconds(11));
  // The clock reaches 29s, past the last event, so nothing remains ahead.
  clock.Advance(seconds(20));
  io.CatchUpNow();
  EXPECT_EQ(io.NextBusEventIn(), std::nullopt);

  VirtualDriveIo still(DefaultScenario(), clock);
  EXPECT_EQ(still.NextBusEventIn(), std::nullopt) << "the built-in set-up has no bus events";
}

TEST(VirtualBusTest, WatcherAnnouncesAnEventThatBecameDueWhileItSlept) {
  ManualClock clock;
  VirtualDriveIo io(UnpluggedAt8PluggedAt20(), clock);
  VirtualDeviceWatcher watcher(io, std::chrono::milliseconds(5));
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<DeviceChange> seen;
  // The callback runs on the watcher's thread, so seen is guarded by mutex and cv wakes the test
  // thread.
  ASSERT_TRUE(watcher
                  .Start([&](const DeviceEvent& e) {
                    std::lock_guard lock(mutex);
                    seen.push_back(e.change);
                    cv.notify_all();
                  })
                  .started);
  // The clock reaches 9s, past the removal at 8s.
  clock.Advance(seconds(9));
  std::unique_lock lock(mutex);
  // The predicate form bounds the wait to ten real seconds, so a missed event fails the test
  // instead of hanging it.
  ASSERT_TRUE(cv.wait_for(lock, seconds(10), [&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], DeviceChange::kRemoved);
  // Unlocking lets the callback take mutex for the next event.
  lock.unlock();
  // The clock reaches 21s, past the arrival at 20s.
  clock.Advance(seconds(12));
  lock.lock();
  ASSERT_TRUE(cv.wait_for(lock, seconds(10), [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], DeviceChange::kArrived);
  lock.unlock();
  watcher.Stop();  // returns although nothing is ahead and the thread sleeps without a limit
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure
