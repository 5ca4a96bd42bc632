/*
 * Sets the enclosure's backup period from the Schedule page by way of the worker.
 * ApplyBackupSchedule stores the chosen sub-code in pending_ and raises the schedule bit. While
 * events are pumped, the worker's call of SendScheduleQuery reports through outcome_. A status
 * poll then shows whether the period changed. guard_ blocks a nested set, and Finish is the exit
 * that clears it.
 */
#include "maintenance/backup_schedule.h"

#include <array>

#include "device/transport.h"
#include "enclosure/status_texts.h"

namespace ririzuv {
namespace {

constexpr uint8_t kPollBit = 0x01;
constexpr uint8_t kScheduleBit = 0x02;
constexpr int kNoUpgradeSlot = 256;  // UpgradeLock when the firmware upgrade holds no slot
// The 200 ms query pause is slept in 10 ms slices, 20 of them, with events handled before each.
constexpr uint32_t kPauseSliceMs = 10;

constexpr char kWaitLabel[] = "Label_Backup_mess";
constexpr char kPeriodLabel[] = "Label_Backep_Period";
constexpr char kSetButton[] = "Image1_Set";
constexpr char kBackupCheckBox[] = "CheckBox_Backup";

constexpr char kSettingCaption[] = "Setting";
constexpr char kSettingOk[] = "Schedule Backup Setting OK!";
constexpr char kSettingFail[] = "Schedule Backup Setting fail!\n Please try again!";

enum class WaitEnd { kCleared, kTimedOut, kShutdown };

}  // namespace

std::string ScheduleErrorText(ScheduleSetResult result) {
  return "Backup Setting error code :" + HexByte(static_cast<uint8_t>(result));
}

BackupSchedule::BackupSchedule(ScheduleLinks links, ControllerChannel& channel, FormView& view,
                               UiPort& ui, Clock& clock)
    : links_(std::move(links)), channel_(channel), view_(view), ui_(ui), clock_(clock) {}

ScheduleChoices BackupSchedule::Choices() const { return MakeScheduleChoices(links_.periods()); }

BackupScheduleFields BackupSchedule::ShownFields() const {
  const EnclosureStatus* record = links_.shown_record ? links_.shown_record() : nullptr;
  return record ? BackupFieldsOf(*record) : BackupScheduleFields{};
}

void BackupSchedule::CheckChoice(size_t index) {
  const ScheduleChoices choices = Choices();
  // An index past the last choice, such as 4, unchecks every choice.
  for (size_t n = 0; n < choices.size(); ++n) view_.SetChecked(choices[n].control, n == index);
}

// Events are handled before each look at the bit, because the worker's hand-over runs on this
// thread. A bit cleared during the last pass still counts. At 30 ms a sleep, a full wait sleeps
// about 1.5 s.
bool BackupSchedule::WaitForBitClear(uint8_t bit) {
  for (int passes = 0;; ++passes) {
    ui_.ProcessPendingEvents();
    if (!(links_.WorkRequest.load() & bit)) return true;
    if (passes > kScheduleWaitPasses || links_.ShuttingDown.load()) return false;
    clock_.SleepMs(kScheduleWaitSleepMs);
  }
}

ScheduleSetResult BackupSchedule::Finish(ScheduleSetResult result) {
  guard_ = false;
  return result;
}

ScheduleSetResult BackupSchedule::ApplyBackupSchedule() {
  // The waits pump events, which can deliver another press of the set button. That nested call
  // returns kAborted and leaves guard_ as the running set has it.
  if (guard_) return ScheduleSetResult::kAborted;
  guard_ = true;
  const uint8_t current = ShownFields().period;

  const ScheduleChoices choices = Choices();
  const ScheduleChoice* chosen = nullptr;
  for (const ScheduleChoice& c : choices) {
    if (view_.IsChecked(c.control)) {
      chosen = &c;
      break;
    }
  }
  // With nothing checked there is nothing to set; saying "OK" would claim a change that was
  // never asked for.
  if (!chosen) return Finish(ScheduleSetResult::kNothingChosen);
  // Choosing Off while the record's period is 0 also ends here, since the Off choice's count is 0.
  if (chosen->count == current) return Finish(ScheduleSetResult::kSamePeriod);
  // pending_ is stored before the bit is raised, so the worker never serves the request without
  // the code.
  pending_ = chosen->sub_code;

  outcome_ = QueryOutcome::kNotServed;
  links_.WorkRequest |= kScheduleBit;
  if (links_.wake_worker) links_.wake_worker();
  WaitForBitClear(kScheduleBit);
  // From here on a late worker sends nothing.
  pending_ = 0;
  if (links_.ShuttingDown.load()) return Finish(ScheduleSetResult::kAborted);

  ScheduleSetResult result = ScheduleSetResult::kDone;
  if (links_.WorkRequest.load() & kScheduleBit) {
    result = ScheduleSetResult::kWorkerLate;
  } else if (outcome_ == QueryOutcome::kNotSent) {
    // The worker told the user why (no enclosure, drive not opened); the set did not happen.
    result = ScheduleSetResult::kNotSent;
  } else {
    bool refreshed = false;
    // A poll is asked only when nothing else is changing the enclosures. Otherwise refreshed stays
    // false and the period check below is skipped.
    if (!links_.DeviceChangeCounter.load() && !links_.DetectBusy.load() &&
        !links_.PollBusy.load() && !links_.MaintenanceBusy.load() && !links_.ShuttingDown.load()) {
      links_.WorkRequest |= kPollBit;
      if (links_.wake_worker) links_.wake_worker();
      refreshed = true;
    }
    // This wait runs even when no poll was asked here, so a poll requested elsewhere finishes
    // before the outcome is judged.
    if (!WaitForBitClear(kPollBit)) {
      if (links_.ShuttingDown.load()) return Finish(ScheduleSetResult::kAborted);
      result = ScheduleSetResult::kPollLate;
    } else if (refreshed && ShownFields().period != chosen->count) {
      // The controller took the query but kept its period: the fresh status says so.
      result = ScheduleSetResult::kIgnored;
    }
  }

  if (result != ScheduleSetResult::kDone) {
    ui_.SetStatusPanel(kScheduleMessagePanel, ScheduleErrorText(result));
    ui_.ShowMessage(kSettingFail, kSettingCaption, MessageIcon::kExclamation);
    // The error code stays in the panel only until ShowMessage returns.
    ui_.SetStatusPanel(kScheduleMessagePanel, "");
  } else {
    ui_.ShowMessage(kSettingOk, kSettingCaption, MessageIcon::kNone);
  }
  ShowBackupSchedule();
  return Finish(result);
}

bool BackupSchedule::SendScheduleQuery() {
  // Set first so that every early return reports kNotSent; only the end reports kSent.
  outcome_ = QueryOutcome::kNotSent;
  const bool switching = links_.device_switching && links_.device_switching();
  if (links_.UpgradeLock.load() != kNoUpgradeSlot || switching) return false;
  if (links_.enclosure_count() == 0) {
    ui_.SetStatusPanel(kScheduleMessagePanel, "Device not found!!!");
    ui_.ShowMessage("No Device found !", "Message", MessageIcon::kNone);
    return false;
  }
  const int drive = links_.select_shown_drive();
  {
    DriveHandle handle;
    if (drive >= 0) handle = OpenDriveHandle(channel_.io(), static_cast<unsigned>(drive));
    if (!handle.valid()) {
      ui_.ShowMessage("Invalid Drive", "", MessageIcon::kNone);
      return false;
    }
  }
  // Zero means no set is waiting, as after SetBackupCheckBox's request or once a late set has
  // cleared pending_. The method then reports kSent without sending anything.
  const uint8_t sub = pending_.load();
  if (sub != 0) {
    // The controller wants a pause before a query; the window keeps handling events meanwhile.
    for (uint32_t waited = 0; waited < kScheduleQueryPauseMs; waited += kPauseSliceMs) {
      ui_.ProcessPendingEvents();
      clock_.SleepMs(kPauseSliceMs);
    }
    // The answer carries nothing the setting uses: the next status tells the new period.
    std::array<uint8_t, 512> reply{};
    (void)channel_.QueryControllerOn(drive, sub, reply);
  }
  outcome_ = QueryOutcome::kSent;
  return true;
}

void BackupSchedule::ShowBackupSchedule() {
  const BackupScheduleFields f = ShownFields();
  view_.SetText(kWaitLabel, BackupWaitLine(f));
  view_.SetText(kPeriodLabel, BackupPeriodLine(f, links_.periods().unit_hours));
  view_.SetVisible(kWaitLabel, true);
  view_.SetVisible(kSetButton, true);
}

void BackupSchedule::SetBackupCheckBox(bool checked) {
  // An unchanged state returns at once, so the worker is woken only on a real change.
  if (view_.IsChecked(kBackupCheckBox) == checked) return;
  view_.SetChecked(kBackupCheckBox, checked);
  if (!links_.FirstPass.load()) ShowBackupSchedule();
  // Unchecking hands the worker a schedule request; it sends nothing unless a choice is pending.
  if (!checked) {
    links_.WorkRequest |= kScheduleBit;
    if (links_.wake_worker) links_.wake_worker();
  }
}

void BackupSchedule::OpenPage() {
  const ScheduleChoices choices = Choices();
  for (size_t n = 1; n < choices.size(); ++n) view_.SetText(choices[n].control, choices[n].caption);
  view_.SetEnabled(kBackupCheckBox, false);
  // OpenPage checks the box before choosing and unchecks it after, so it ends by raising a
  // schedule request, which sends nothing while pending_ is zero.
  SetBackupCheckBox(true);
  CheckChoice(ChoiceForPeriod(links_.periods(), ShownFields().period));
  SetBackupCheckBox(false);
  view_.SetEnabled(kBackupCheckBox, true);
  ShowBackupSchedule();
}

}  // namespace ririzuv
