// Device changes and detections: Timer4's quiet period, the request to the detection worker,
// and the adoption of a finished run's tables.
#include <algorithm>

#include "enclosure/status_texts.h"
#include "form/control_names.h"
#include "monitor/monitor.h"

namespace ririzuv {
namespace {

// Each device change restarts the quiet period, so a device that keeps toggling would put the
// detection off for ever. Forty 500 ms ticks after the first change of a burst it runs anyway:
// four quiet periods, long enough for a hub's devices to settle, short enough that a new
// enclosure shows within half a minute on the busiest bus.
constexpr int kBurstTicksLimit = 40;

}  // namespace

void Monitor::RequestDetection() {
  // The worker fills a copy of the records; it is not running now (DetectInProgress is clear),
  // so the copy is taken before the request is seen.
  if (!flags.DetectInProgress.load()) detect_records_ = records_;
  flags.DetectInProgress = 1;
  flags.DetectRequest = 1;
  flags.wake.Notify();
}

bool Monitor::DetectThreadStep() {
  if (!flags.DetectRequest.exchange(0)) return false;
  std::optional<LockedEnclosure> locked;
  const int lock = flags.UpgradeLock.load();
  if (lock >= 0 && lock < current_.count && !flags.FirstPass.load()) {
    const EnclosureSlot& slot = current_.slots[lock];
    locked = LockedEnclosure{slot, current_.identification[slot.drive()]};
  }
  discovery_.DetectEnclosures(new_, locked);
  ++detections_run_;
  flags.DetectInProgress = 0;
  flags.DetectDone = 1;
  flags.wake.Notify();  // requests that waited for the detection may go now
  return true;
}

void Monitor::Timer4Timer() {
  if (flags.DeviceChangeCounter.load() != 0) {
    ++burst_ticks_;
    if (flags.DeviceChangeCounter.load() < kDeviceChangeQuiet && burst_ticks_ < kBurstTicksLimit) {
      ++flags.DeviceChangeCounter;
      return;
    }
    // Try again next tick. A running detection must end first: the worker would take a request
    // made now right after reporting this run done, and run the next one with DetectInProgress
    // clear, writing the tables while Timer4 adopts them and the hand-over polls beside it.
    if (flags.PollBusy || flags.DetectInProgress) return;
    view_.SetEnabled(control::kUpgradeButton, false);
    if (flags.MaintenanceBusy) {
      view_.SetEnabled(control::kUpgradeButton, true);
      return;
    }
    flags.DetectBusy = 1;
    flags.DeviceChangeCounter = 0;
    burst_ticks_ = 0;
    const DriveSetSignature signature = ReadSignature();
    if (signature == stored_signature_) {
      view_.SetEnabled(control::kUpgradeButton, true);
      flags.DetectBusy = 0;
      return;
    }
    stored_signature_ = signature;
    discovery_.set_physical_drive_count(signature.drives);
    RequestDetection();
    if (current_.count == 0) {
      view_.SetText(control::kDetecting, kDriveDetecting);
      view_.SetVisible(control::kDetecting, true);
    }
    return;
  }
  // A detection requested before the previous one was taken over: take over the newer result
  // once it has ended.
  if (flags.DetectDone.load() && !flags.DetectInProgress.load()) {
    flags.DetectDone = 0;
    AdoptDetection();
    return;
  }
  if (flags.DetectInProgress.load() && view_.Text(control::kDetecting) == kDriveDetecting) {
    view_.SetVisible(control::kDetecting, !view_.IsVisible(control::kDetecting));
  }
}

void Monitor::AdoptDetection() {
  Panel(1, "Detected OK");
  Panel(2, " ");
  for (int i = 0; i < kMaxShownDevices; ++i) {
    ui_.ProcessPendingEvents();
    const bool listed = i < new_.count;
    view_.SetVisible(control::DeviceCheck(i), listed);
    view_.SetChecked(control::DeviceCheck(i), listed);
    ShowDeviceImages(i, listed);
  }
  for (int s = 0; s < new_.count; ++s) {
    const int drive = new_.slots[s].drive();
    if (new_.identification[drive] != current_.identification[drive]) {
      change_time_[s] = clock_.WallNow();
    }
  }
  if (flags.FirstPass) {
    event_time_ = change_time_[0];
    mail_event_number_ = 1;
  } else if (hooks.detect_device_changes) {
    hooks.detect_device_changes(current_, new_);
  }

  for (int i = 0; i < kMaxShownDevices; ++i) {
    // Failed polls belong to the enclosure that failed them: another one at this position would
    // have its first poll skipped, drop out early and be drawn as not answering.
    const bool same = i < current_.count && i < new_.count &&
                      current_.slots[i].drive() == new_.slots[i].drive() &&
                      current_.identification[current_.slots[i].drive()] ==
                          new_.identification[new_.slots[i].drive()];
    if (!same) {
      failure_counter_[i] = 0;
      failed_polls_[i] = 0;
    }
  }
  current_ = new_;
  records_ = detect_records_;
  for (int i = 0; i < kMaxShownDevices; ++i) {
    rebuild_active_[i] = i < current_.count && current_.slots[i].rebuild_at_detection;
  }
  const SchedulePeriods& periods = discovery_.periods();
  for (size_t n = 0; n < control::kPeriodChoices.size(); ++n) {
    view_.SetText(control::kPeriodChoices[n], PeriodCaption(periods.unit_hours, periods.values[n]));
  }

  if (current_.count != 0) {
    current_index_ = std::min(current_index_, current_.count - 1);
    // The displayed enclosure may be the one that went away: show the last one still listed,
    // drawn afresh, rather than a page and title that nothing refreshes any more.
    if (displayed_index_ >= current_.count) {
      displayed_index_ = current_.count - 1;
      view_.SetImageVariant(control::kDevice1Selector,
                            displayed_index_ == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
      view_.SetImageVariant(control::kDevice2Selector, ImageVariant::kWhite);
      status_page_.Reset();
    }
    upgrade_page_index_ = std::min(upgrade_page_index_, current_.count - 1);
    SetMenuImagesEnabled(true);
    view_.SetVisible(control::kEventLogButton, true);
    RefreshDeviceCaptions();
    flags.DetectBusy = 0;
    flags.WorkRequest |= work::kAfterDetection;
    flags.wake.Notify();
    view_.SetTimerEnabled(2, true);
    view_.SetTimerEnabled(3, true);
    view_.SetVisible(control::kDetecting, false);
    view_.SetText(control::kDetecting, " ");
  } else {
    SetMenuImagesEnabled(false);
    view_.SetTimerEnabled(3, false);
    flags.DetectBusy = 0;
    view_.SetText(control::kDetecting, "No Drive found! ");
    view_.SetVisible(control::kDetecting, true);
  }
  if (hooks.detection_adopted) hooks.detection_adopted(current_);
}

}  // namespace ririzuv
