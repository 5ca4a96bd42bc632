// Construction, start-up and the hand-over of requested work to the main thread.
#include "monitor/monitor.h"

#include "form/control_names.h"

namespace ririzuv {

Monitor::Monitor(ControllerChannel& channel, FlashAccess& flash, const VolumeTable& volumes,
                 FormView& view, std::string product_title)
    : channel_(channel),
      clock_(channel.clock()),
      ui_(channel.ui()),
      view_(view),
      progress_(flash.progress()),
      product_title_(std::move(product_title)),
      discovery_(channel, flash, volumes, detect_records_, flags.ShuttingDown),
      status_page_(view) {
  // Shutting down ends the exchange in progress at its next read, not after the whole command.
  channel_.set_cancel(&flags.ShuttingDown);
}

Monitor::~Monitor() { channel_.set_cancel(nullptr); }

void Monitor::PauseBetweenQueries() {
  // The controller wants a pause between queries; the window keeps handling events meanwhile
  // instead of freezing for the whole pause.
  ui_.PauseHandlingEvents(clock_, kQueryGapMs);
}

Monitor::DriveSetSignature Monitor::ReadSignature() {
  DriveSetSignature s;
  s.letters = discovery_.ListDriveLetters();
  s.drives = discovery_.CountPhysicalDrives();
  return s;
}

void Monitor::Start() {
  flags.DeviceChangeCounter = 0;
  burst_ticks_ = 0;
  flags.MaintenanceBusy = 0;
  current_index_ = 0;
  flags.UpgradeLock = kNoUpgradeSlot;
  current_.count = 0;
  new_.count = 0;
  view_.SetText(control::kDetecting, kDriveDetecting);
  view_.SetVisible(control::kDetecting, true);
  stored_signature_ = ReadSignature();
  discovery_.set_physical_drive_count(stored_signature_.drives);
  flags.DetectDone = 0;
  flags.ShuttingDown = 0;
  flags.DetectBusy = 1;
  flags.WorkRequest = 0;
  flags.SmartCountdown = kSmartCountdownStart;
  flags.SmartThresholdsRead = 0;
  flags.FirstPass = 1;
  RequestDetection();
  view_.SetTimerEnabled(3, false);
  view_.SetTimerEnabled(4, true);
  view_.SetTimerEnabled(1, false);
  view_.SetTimerEnabled(2, false);
}

bool Monitor::TRaidThreadStep(MainThreadDispatcher& dispatcher) {
  // While the firmware is written the requests wait: a SMART fetch or a schedule query run from
  // the upgrade's event pumps would put its commands between the flash commands' reads.
  if (flags.DetectInProgress.load() || flags.MaintenanceBusy.load() ||
      (flags.WorkRequest.load() & work::kRequestMask) == 0) {
    return false;
  }
  dispatcher.RunOnMainThread([this] { HandOver(); });
  return true;
}

void Monitor::HandOver() {
  static constexpr std::array<uint8_t, 5> kOrder = {work::kPoll, work::kSchedule, work::kScan,
                                                    work::kSmartThresholds, work::kSmartData};
  if (flags.MaintenanceBusy.load()) return;  // handed over just before the upgrade began
  const uint8_t pending = flags.WorkRequest.load();
  for (uint8_t bit : kOrder) {
    if (!(pending & bit)) continue;
    const bool guarded = bit == work::kPoll || bit == work::kSchedule || bit == work::kScan;
    if (guarded) {
      if (handover_guard_ & bit) return;  // the same work is still running further up the stack
      handover_guard_ |= bit;
    }
    switch (bit) {
      case work::kPoll:
        PollEnclosures();
        break;
      case work::kSchedule:
        if (hooks.send_schedule_query) hooks.send_schedule_query();
        break;
      case work::kScan:
        break;  // no control asks for it
      case work::kSmartThresholds:
        if (hooks.smart_fetch) hooks.smart_fetch(0xD1);
        break;
      case work::kSmartData:
        if (hooks.smart_fetch) hooks.smart_fetch(0xD0);
        break;
    }
    flags.WorkRequest &= static_cast<uint8_t>(~bit);
    handover_guard_ &= static_cast<uint8_t>(~bit);
    return;
  }
}

}  // namespace ririzuv
