// The byte flags through which the timers, the worker threads and the user's commands hand work
// to each other. Each is written on one side and read on the other; atomics make that exchange
// well defined.
#pragma once

#include <atomic>
#include <cstdint>

#include "device/flash_access.h"
#include "platform/worker_wake.h"

namespace ririzuv {

// Bits of WorkRequest.
namespace work {
inline constexpr uint8_t kPoll = 0x01;      // status poll due
inline constexpr uint8_t kSchedule = 0x02;  // schedule query due
inline constexpr uint8_t kScan = 0x04;      // scan command due (nothing sets it)
inline constexpr uint8_t kSmartThresholds = 0x08;
inline constexpr uint8_t kPollArmed = 0x10;  // Timer2 armed; not a request
inline constexpr uint8_t kSmartData = 0x20;
inline constexpr uint8_t kRequestMask = 0x2F;
// What a finished detection asks for at once: a poll and a SMART refresh.
inline constexpr uint8_t kAfterDetection = kPoll | kSmartThresholds | kSmartData;
}  // namespace work

inline constexpr uint8_t kDeviceChangeStart = 16;
inline constexpr uint8_t kDeviceChangeQuiet = 26;  // ten 500 ms ticks after the last change
inline constexpr uint8_t kSmartCountdownStart = 60;

struct MonitorFlags {
  std::atomic<uint8_t> DeviceChangeCounter{0};
  std::atomic<uint8_t> DetectBusy{0};  // a detection was asked for and is not adopted yet
  std::atomic<uint8_t> DetectRequest{0};
  std::atomic<uint8_t> DetectInProgress{0};
  std::atomic<uint8_t> DetectDone{0};
  std::atomic<uint8_t> PollBusy{0};
  std::atomic<uint8_t> MaintenanceBusy{0};
  std::atomic<uint8_t> ShuttingDown{0};
  std::atomic<uint8_t> FirstPass{0};
  std::atomic<uint8_t> SmartCountdown{kSmartCountdownStart};
  std::atomic<uint8_t> SmartThresholdsRead{0};
  std::atomic<uint8_t> WorkRequest{0};
  std::atomic<uint8_t> MailRequest{0};
  std::atomic<int> UpgradeLock{kNoUpgradeSlot};
  WorkerWake wake;  // notified after DetectRequest or a WorkRequest bit is set
};

}  // namespace ririzuv
