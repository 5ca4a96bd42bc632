// The off-thread decorator against a backend whose calls block until the test lets them go: the
// caller keeps pumping, calls stay one at a time and in order, a wait gives up on shutdown.
#include "device/off_thread_drive_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/controller_channel.h"
#include "device/transport.h"
#include "support/gated_drive_io.h"
#include "support/recording_ui.h"

namespace ririzuv {
namespace {

using testing::GatedIo;

class OffThreadDriveIoTest : public ::testing::Test {
 protected:
  std::shared_ptr<GatedIo> backend = std::make_shared<GatedIo>();
  std::function<void()> on_pump;
  int pumps = 0;
  OffThreadDriveIo io{backend, [this] {
                        ++pumps;
                        if (on_pump) on_pump();
                      }};
  std::array<uint8_t, 512> sector{};
};

TEST_F(OffThreadDriveIoTest, RunsCallsInOrderOnAHelperThreadAndHandsBackResults) {
  const DriveOpenResult opened = io.Open(2, DriveAccess::kRead);
  EXPECT_EQ(opened.handle, 12);
  EXPECT_EQ(opened.device, "gated 2");
  EXPECT_TRUE(io.Execute(opened.handle, Read10Command(7, 1), sector));
  EXPECT_EQ(sector[0], 7);
  EXPECT_EQ(sector[511], 7);
  EXPECT_NE(backend->thread_of_last_call(), std::this_thread::get_id());
  io.Close(opened.handle);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"open 2", "read 7 on 12", "close 12"}));
  EXPECT_FALSE(io.CallInFlight());
}

// An exchange is one group: all its calls run on the helper, none handed over one by one, and
// a group's calls made from the helper (nested) run at once instead of queueing behind it.
TEST_F(OffThreadDriveIoTest, AGroupRunsWholeOnTheHelper) {
  std::thread::id group_thread;
  bool nested_ran = false;
  ASSERT_TRUE(io.RunTogether([&] {
    group_thread = std::this_thread::get_id();
    const DriveOpenResult opened = io.Open(1, DriveAccess::kRead);
    EXPECT_TRUE(io.Execute(opened.handle, Read10Command(3, 1), sector));
    EXPECT_EQ(backend->thread_of_last_call(), group_thread);
    EXPECT_TRUE(io.RunTogether([&] { nested_ran = true; }));
    io.Close(opened.handle);
  }));
  EXPECT_NE(group_thread, std::this_thread::get_id());
  EXPECT_TRUE(nested_ran);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"open 1", "read 3 on 11", "close 11"}));
}

TEST_F(OffThreadDriveIoTest, CallerPumpsWhileACallLastsAndNeverForAQuickOne) {
  ASSERT_TRUE(io.Execute(10, Read10Command(1, 1), sector));
  EXPECT_EQ(pumps, 0);  // no event handling slips into a call that returns at once

  backend->Hold();
  on_pump = [&] {
    if (pumps == 3) backend->Release();
  };
  EXPECT_TRUE(io.Execute(10, Read10Command(17, 1), sector));
  EXPECT_GE(pumps, 3);
  EXPECT_EQ(sector[0], 17);
}

TEST_F(OffThreadDriveIoTest, ACallFromAnEventHandlerQueuesBehindTheOneInFlight) {
  backend->Hold();
  std::array<uint8_t, 512> nested{};
  bool nested_ok = false;
  bool nested_started = false;
  on_pump = [&] {
    if (!nested_started) {
      nested_started = true;  // the handler's own waits pump again
      nested_ok = io.Execute(10, Read10Command(2, 1), nested);
      return;
    }
    // Inside the nested wait: the first call is still in the backend, the second not yet.
    if (backend->calls().size() == 1 && pumps == 3) backend->Release();
  };
  EXPECT_TRUE(io.Execute(10, Read10Command(1, 1), sector));
  EXPECT_TRUE(nested_ok);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"read 1 on 10", "read 2 on 10"}));
  EXPECT_EQ(backend->most_at_once(), 1);
  EXPECT_EQ(sector[0], 1);
  EXPECT_EQ(nested[0], 2);
}

TEST_F(OffThreadDriveIoTest, CallsFromSeveralThreadsReachTheBackendOneAtATime) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::array<uint8_t, 512> buffer{};
      for (int k = 0; k < 50; ++k) {
        if (!io.Execute(10, Read10Command(static_cast<uint32_t>(t), 1), buffer) || buffer[0] != t) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(backend->calls().size(), 200u);
  EXPECT_EQ(backend->most_at_once(), 1);
}

TEST_F(OffThreadDriveIoTest, GivingUpEndsTheWaitAndLaterCallsFailWithoutReachingTheBackend) {
  backend->Hold();
  sector.fill(0xEE);
  // The window closes while a read is stalled (the close arrives as an event).
  on_pump = [&] { io.GiveUp(); };
  EXPECT_FALSE(io.Execute(10, Read10Command(17, 1), sector));
  EXPECT_TRUE(io.CallInFlight());

  EXPECT_FALSE(io.Execute(10, Read10Command(18, 1), sector));
  const DriveOpenResult opened = io.Open(3, DriveAccess::kRead);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error, ECANCELED);
  io.Close(10);  // returns at once, reaches the backend after the stalled read

  backend->Release();
  backend->AwaitEntered(2);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"read 17 on 10", "close 10"}));
  // The stalled read finished into the decorator's copy, never into the caller's buffer.
  EXPECT_EQ(sector[0], 0xEE);
}

TEST_F(OffThreadDriveIoTest, AWaitingWorkerThreadGivesUpToo) {
  backend->Hold();
  auto worker = std::async(std::launch::async, [&] {
    std::array<uint8_t, 512> buffer{};
    return io.Execute(10, Read10Command(17, 1), buffer);
  });
  backend->AwaitEntered(1);
  io.GiveUp();
  EXPECT_FALSE(worker.get());
  backend->Release();
}

TEST_F(OffThreadDriveIoTest, AnOpenGivenUpIsClosedWhenTheDeviceFinallyAnswers) {
  backend->Hold();
  on_pump = [&] { io.GiveUp(); };
  EXPECT_FALSE(io.Open(4, DriveAccess::kRead).ok());
  backend->Release();
  backend->AwaitEntered(2);
  EXPECT_EQ(backend->calls(), (std::vector<std::string>{"open 4", "close 14"}));
}

TEST_F(OffThreadDriveIoTest, WhatTheBackendThrowsReachesTheCallerAndTheHelperGoesOn) {
  backend->throw_on_lba = 5;
  EXPECT_THROW((void)io.Execute(10, Read10Command(5, 1), sector), std::runtime_error);
  // Through the transport, as the channel calls it: a failed read with the backend's reason.
  testing::RecordingUi ui;
  DriveHandle handle = OpenDriveHandle(io, 0);
  ASSERT_TRUE(handle.valid());
  EXPECT_FALSE(ReadSectors(handle, 5, sector, 1, &ui));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "device gone");
  EXPECT_TRUE(ReadSectors(handle, 6, sector, 1, &ui));
  EXPECT_EQ(sector[0], 6);
}

TEST_F(OffThreadDriveIoTest, AQueryStalledOnTheReplySectorFailsAsAReadErrorWhenTheWindowCloses) {
  ManualClock clock;
  testing::RecordingUi ui;
  ControllerChannel channel(io, clock, ui);
  std::atomic<uint8_t> shutting_down{0};
  channel.set_cancel(&shutting_down);
  backend->hold_only_lba = kReplyLba;
  backend->Hold();
  // What closing the window does, arriving as an event while the reply read stalls.
  on_pump = [&] {
    shutting_down = 1;
    io.GiveUp();
  };
  std::array<uint8_t, 512> reply{};
  EXPECT_EQ(channel.QueryControllerOn(1, query::kEnclosureInfo, reply),
            ControllerResult::kReplyReadFailed);
  EXPECT_EQ(channel.QueryControllerOn(1, query::kEnclosureInfo, reply),
            ControllerResult::kOpenFailed);
  backend->Release();
  // The exchange left behind ends as soon as the stalled read returns (what follows fails at
  // once); until then it still uses the channel, which the program therefore keeps.
  while (io.CallInFlight()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::vector<std::string> calls = backend->calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "open 1");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "open 1"), 1);  // the second never got there
}

TEST(OffThreadDriveIoLifetime, DestroyedWhileADeviceStallsTheBackendLivesUntilTheCallReturns) {
  auto backend = std::make_shared<GatedIo>();
  auto destroyed = std::make_shared<std::promise<void>>();
  std::future<void> gone = destroyed->get_future();
  backend->on_destroyed = [destroyed] { destroyed->set_value(); };
  std::weak_ptr<GatedIo> watch = backend;
  backend->Hold();
  {
    OffThreadDriveIo io(backend, nullptr);
    auto worker = std::async(std::launch::async, [&] {
      std::array<uint8_t, 512> buffer{};
      return io.Execute(10, Read10Command(17, 1), buffer);
    });
    backend->AwaitEntered(1);
    io.GiveUp();
    EXPECT_FALSE(worker.get());
    backend.reset();
    // Leaving the scope ends the decorator after a bounded wait, the read still stalled.
  }
  ASSERT_FALSE(watch.expired());
  watch.lock()->Release();
  gone.wait();  // the helper dropped the last reference when the read returned
}

}  // namespace
}  // namespace ririzuv
