// Setting the enclosure's backup period from the Schedule page: the set button hands the chosen
// sub-code to the status worker (request bit 1), waits for it and for a fresh status, and reports
// the outcome; the page's two lines show what the enclosure reports. Runs on the main thread;
// the waits let the window handle events, or the worker could never run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/controller_channel.h"
#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"
#include "form/form_view.h"
#include "form/ui_port.h"
#include "maintenance/schedule_texts.h"
#include "platform/clock.h"

namespace ririzuv {

// What a set ended with; the value is the code shown to the user.
enum class ScheduleSetResult : uint8_t {
  kDone = 0,
  kWorkerLate = 1,  // the worker did not take the request in time
  kPollLate = 2,    // the status refresh did not finish in time
  kSamePeriod = 3,  // the chosen period is the current one: nothing was sent
  kNotSent = 4,     // the worker could not send the query (no enclosure, drive not opened, busy)
  kIgnored = 5,     // the refreshed status still reports the old period
  kNothingChosen = 0xFE,  // no choice checked: nothing to do
  kAborted = 0xFF,        // the program is closing, or a set is already running
};

// The monitoring loop's flags and views the setting works with. The flags are the loop's own
// atomics, shared by reference; the functions read the loop's current state at each call.
struct ScheduleLinks {
  std::atomic<uint8_t>& WorkRequest;
  std::atomic<uint8_t>& DeviceChangeCounter;
  std::atomic<uint8_t>& DetectBusy;
  std::atomic<uint8_t>& PollBusy;
  std::atomic<uint8_t>& MaintenanceBusy;
  std::atomic<uint8_t>& ShuttingDown;
  std::atomic<uint8_t>& FirstPass;
  std::atomic<int>& UpgradeLock;
  // Wakes the worker that hands requests over; empty: it finds them at its own pace.
  std::function<void()> wake_worker;
  // The record of the enclosure the Status page shows; nullptr while none is listed.
  std::function<const EnclosureStatus*()> shown_record;
  std::function<int()> enclosure_count;
  // Makes the Status page's enclosure the one device commands address; its drive, or -1.
  std::function<int()> select_shown_drive;
  // The period unit and values of the enclosures (from discovery).
  std::function<SchedulePeriods()> periods;
  // True while the Status page switches devices; empty means never.
  std::function<bool()> device_switching;
};

inline constexpr int kScheduleMessagePanel = 4;
inline constexpr int kScheduleWaitPasses = 50;  // a wait ends after the 51st sleep
inline constexpr uint32_t kScheduleWaitSleepMs = 30;
inline constexpr uint32_t kScheduleQueryPauseMs = 200;

class BackupSchedule {
 public:
  BackupSchedule(ScheduleLinks links, ControllerChannel& channel, FormView& view, UiPort& ui,
                 Clock& clock);

  // The set button (Image1_Set).
  ScheduleSetResult ApplyBackupSchedule();
  // Request bit 1, served by the status worker on the main thread: sends the pending sub-code.
  bool SendScheduleQuery();
  // Refreshes the page's two lines from the shown enclosure's record.
  void ShowBackupSchedule();
  // Entering the Schedule page: checks the choice of the stored period and refreshes the lines.
  void OpenPage();
  // Sets the hidden "Schedule Backup enable" box; a change runs its rule.
  void SetBackupCheckBox(bool checked);

  ScheduleChoices Choices() const;
  // Checks exactly one choice (as a click on its radio button would).
  void CheckChoice(size_t index);
  uint8_t pending_sub_code() const { return pending_.load(); }
  bool setting() const { return guard_; }

 private:
  enum class QueryOutcome { kNotServed, kSent, kNotSent };
  // Waits until `bit` of WorkRequest clears: true when it did, false after the last pass or
  // when the program closes (check ShuttingDown to tell which).
  bool WaitForBitClear(uint8_t bit);
  BackupScheduleFields ShownFields() const;
  ScheduleSetResult Finish(ScheduleSetResult result);

  ScheduleLinks links_;
  ControllerChannel& channel_;
  FormView& view_;
  UiPort& ui_;
  Clock& clock_;
  std::atomic<uint8_t> pending_{0};
  bool guard_ = false;
  QueryOutcome outcome_ = QueryOutcome::kNotServed;
};

// "Backup Setting error code :01".
std::string ScheduleErrorText(ScheduleSetResult result);

}  // namespace ririzuv
