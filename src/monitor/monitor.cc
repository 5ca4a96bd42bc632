#include "monitor/monitor.h"

#include <algorithm>
#include <cstdio>

#include "device/transport.h"
#include "monitor/array_answer_decoder.h"
#include "monitor/enclosure_info_decoder.h"
#include "monitor/member_status_decoder.h"
#include "monitor/status_texts.h"

namespace ririzuv {
namespace {

constexpr uint32_t kQueryGapMs = 200;
constexpr std::array<const char*, 8> kMenuImages = {"Image2_Load", "Image2_Upgrade", "Image_Sts",
                                                    "Image_About", "Image_SMART",    "Image_Setup",
                                                    "Image_Email", "Image_FWUpg"};
constexpr std::array<const char*, 3> kPeriodChoices = {"RadioButton_30min", "RadioButton_1Hour",
                                                       "RadioButton_3Hour"};
constexpr char kDriveDetecting[] = "Drive detecting";
constexpr int kStatusPage = 0;
constexpr int kSchedulePage = 1;
constexpr int kUpgradePage = 2;
constexpr int kSmartPage = 5;

const char* StatusImage(int index) { return index == 0 ? "Image0_D1" : "Image0_D2"; }
const char* UpgradeImage(int index) { return index == 0 ? "Image2_D1" : "Image2_D2"; }

}  // namespace

Monitor::Monitor(ControllerChannel& channel, SpiFlash& flash, const VolumeTable& volumes,
                 FormView& view, std::string product_title)
    : DetectBusy(channel.selection().detect_busy),
      channel_(channel),
      clock_(channel.clock()),
      ui_(channel.ui()),
      view_(view),
      progress_(flash.progress()),
      product_title_(std::move(product_title)),
      discovery_(channel, flash, volumes, detect_records_, flags.ShuttingDown),
      status_page_(view) {}

void Monitor::PauseBetweenQueries() {
  // The controller wants a pause between queries; the window keeps handling events meanwhile
  // instead of freezing for the whole pause.
  constexpr uint32_t kSliceMs = 10;
  for (uint32_t waited = 0; waited < kQueryGapMs; waited += kSliceMs) {
    ui_.ProcessPendingEvents();
    clock_.SleepMs(kSliceMs);
  }
}

Monitor::DriveSetSignature Monitor::ReadSignature() {
  DriveSetSignature s;
  s.letters = discovery_.ListDriveLetters();
  s.drives = discovery_.CountPhysicalDrives();
  return s;
}

void Monitor::Start() {
  flags.DeviceChangeCounter = 0;
  flags.MaintenanceBusy = 0;
  current_index_ = 0;
  flags.UpgradeLock = kNoUpgradeSlot;
  current_.count = 0;
  new_.count = 0;
  view_.SetText("StaticText1", kDriveDetecting);
  view_.SetVisible("StaticText1", true);
  stored_signature_ = ReadSignature();
  discovery_.set_physical_drive_count(stored_signature_.drives);
  flags.DetectDone = 0;
  flags.ShuttingDown = 0;
  DetectBusy = 1;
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

void Monitor::RequestDetection() {
  // The worker fills a copy of the records; it is not running now (DetectInProgress is clear),
  // so the copy is taken before the request is seen.
  if (!flags.DetectInProgress.load()) detect_records_ = records_;
  flags.DetectInProgress = 1;
  flags.DetectRequest = 1;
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
  return true;
}

bool Monitor::TRaidThreadStep(MainThreadDispatcher& dispatcher) {
  if (flags.DetectInProgress.load() || (flags.WorkRequest.load() & work::kRequestMask) == 0) {
    return false;
  }
  dispatcher.RunOnMainThread([this] { HandOver(); });
  return true;
}

void Monitor::HandOver() {
  static constexpr std::array<uint8_t, 5> kOrder = {work::kPoll, work::kSchedule, work::kScan,
                                                    work::kSmartThresholds, work::kSmartData};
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

void Monitor::Timer1Timer() {
  const int value = static_cast<int>(progress_.load());
  view_.SetProgress(view_.CurrentPage() == kSchedulePage ? "ProgressBar2" : "ProgressBar1", value);
}

void Monitor::Timer2Timer() {
  if (!flags.DeviceChangeCounter && !DetectBusy && !flags.PollBusy && !flags.MaintenanceBusy &&
      !flags.ShuttingDown) {
    if (flags.WorkRequest.load() & work::kPollArmed) {
      flags.WorkRequest |= work::kPoll;
    } else {
      flags.WorkRequest = work::kPollArmed;  // drops whatever was still pending
    }
  } else if (flags.MaintenanceBusy) {
    flags.WorkRequest &= static_cast<uint8_t>(~work::kPollArmed);
  }
}

void Monitor::Timer3Timer() {
  time_stamp_ = clock_.WallNow();
  if (flags.DeviceChangeCounter || DetectBusy || flags.MaintenanceBusy || flags.ShuttingDown) {
    return;
  }
  const bool smart_pending = (flags.WorkRequest.load() & work::kSmartData) != 0;
  if (view_.CurrentPage() == kSmartPage) {
    const unsigned n = flags.SmartCountdown.load();
    if (smart_pending || n == 0) {
      view_.SetText("Label21", "Updating...");
    } else {
      view_.SetText("Label21",
                    "Updates after " + std::to_string(n) + (n == 1 ? " second." : " seconds."));
    }
  }
  if (smart_pending) return;
  if (flags.SmartCountdown.load() != 0) {
    --flags.SmartCountdown;
  } else {
    flags.WorkRequest |= static_cast<uint8_t>(
        work::kSmartData | (flags.SmartThresholdsRead.load() ? 0 : work::kSmartThresholds));
    flags.SmartCountdown = kSmartCountdownStart;
  }
}

void Monitor::Timer4Timer() {
  if (flags.DeviceChangeCounter.load() != 0) {
    if (flags.DeviceChangeCounter.load() < kDeviceChangeQuiet) {
      ++flags.DeviceChangeCounter;
      return;
    }
    // Try again next tick. A running detection must end first: the worker would take a request
    // made now right after reporting this run done, and run the next one with DetectInProgress
    // clear, writing the tables while Timer4 adopts them and the hand-over polls beside it.
    if (flags.PollBusy || flags.DetectInProgress) return;
    view_.SetEnabled("Image2_Upgrade", false);
    if (flags.MaintenanceBusy) {
      view_.SetEnabled("Image2_Upgrade", true);
      return;
    }
    DetectBusy = 1;
    flags.DeviceChangeCounter = 0;
    const DriveSetSignature signature = ReadSignature();
    if (signature == stored_signature_) {
      view_.SetEnabled("Image2_Upgrade", true);
      DetectBusy = 0;
      return;
    }
    stored_signature_ = signature;
    discovery_.set_physical_drive_count(signature.drives);
    RequestDetection();
    if (current_.count == 0) {
      view_.SetText("StaticText1", kDriveDetecting);
      view_.SetVisible("StaticText1", true);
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
  if (flags.DetectInProgress.load() && view_.Text("StaticText1") == kDriveDetecting) {
    view_.SetVisible("StaticText1", !view_.IsVisible("StaticText1"));
  }
}

void Monitor::SetMenuImagesEnabled(bool enabled) {
  for (const char* image : kMenuImages) view_.SetEnabled(image, enabled);
}

void Monitor::ShowDeviceImages(int index, bool shown) {
  view_.SetVisible(StatusImage(index), shown);
  view_.SetVisible(UpgradeImage(index), shown);
}

void Monitor::AdoptDetection() {
  Panel(1, "Detected OK");
  Panel(2, " ");
  for (int i = 0; i < kMaxShownDevices; ++i) {
    ui_.ProcessPendingEvents();
    const bool listed = i < new_.count;
    view_.SetVisible(DeviceCheckBox(i), listed);
    view_.SetChecked(DeviceCheckBox(i), listed);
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

  current_ = new_;
  records_ = detect_records_;
  for (int i = 0; i < kMaxShownDevices; ++i) {
    rebuild_active_[i] = i < current_.count && current_.slots[i].member_in_state1;
  }
  const SchedulePeriods& periods = discovery_.periods();
  for (size_t n = 0; n < kPeriodChoices.size(); ++n) {
    view_.SetText(kPeriodChoices[n], PeriodCaption(periods.unit_hours, periods.values[n]));
  }

  if (current_.count != 0) {
    current_index_ = std::min(current_index_, current_.count - 1);
    // The displayed enclosure may be the one that went away: show the last one still listed,
    // drawn afresh, rather than a page and title that nothing refreshes any more.
    if (displayed_index_ >= current_.count) {
      displayed_index_ = current_.count - 1;
      view_.SetImageVariant("Image0_D1",
                            displayed_index_ == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
      view_.SetImageVariant("Image0_D2", ImageVariant::kWhite);
      status_page_.Reset();
    }
    upgrade_page_index_ = std::min(upgrade_page_index_, current_.count - 1);
    SetMenuImagesEnabled(true);
    view_.SetVisible("Image0_Log", true);
    RefreshDeviceCaptions();
    DetectBusy = 0;
    flags.WorkRequest |= work::kAfterDetection;
    view_.SetTimerEnabled(2, true);
    view_.SetTimerEnabled(3, true);
    view_.SetVisible("StaticText1", false);
    view_.SetText("StaticText1", " ");
  } else {
    SetMenuImagesEnabled(false);
    view_.SetTimerEnabled(3, false);
    DetectBusy = 0;
    view_.SetText("StaticText1", "No Drive found! ");
    view_.SetVisible("StaticText1", true);
  }
  if (hooks.detection_adopted) hooks.detection_adopted(current_);
}

void Monitor::RefreshDeviceCaptions() {
  current_index_ = view_.CurrentPage() == kUpgradePage ? upgrade_page_index_ : displayed_index_;
  if (current_index_ < current_.count) {
    const IdentificationBlock& image = current_.identification[DriveOf(current_index_)];
    firmware_text_ = FirmwareRevisionText(IdentificationImage(image));
    switches_ = FirmwareSwitchesOf(firmware_text_, current_.slots[current_index_].hybrid);
    channel_.selection().current_drive = DriveOf(current_index_);
  }
  view_.SetText("StaticText10", "");
  view_.SetVisible("Button5", false);
  view_.SetVisible("Button6", false);

  const auto& letters = discovery_.drive_letters();
  for (int i = 0; i < current_.count; ++i) {
    EnclosureSlot& slot = current_.slots[i];
    const IdentificationBlock& image = current_.identification[slot.drive()];
    std::string on_drive;
    for (const DriveLetterRecord& r : letters) {
      if (r.drive_type != kDriveTypeFixed || r.disk_number != slot.drive()) continue;
      on_drive += (on_drive.empty() ? "" : " ") + r.letter;
    }
    slot.drive_letters = on_drive;
    captions_[i] = DiskText(std::span<const uint8_t>(image).subspan(54, 40),
                            DiskTextKind::kModelZerosAsSpaces) +
                   " [" + on_drive + "]";
    if (i < kMaxShownDevices) {
      view_.SetHint(DeviceCheckBox(i), captions_[i]);
      view_.SetHint(StatusImage(i), captions_[i]);
      view_.SetHint(UpgradeImage(i), captions_[i]);
    }
  }
  const std::string caption = current_index_ < current_.count ? captions_[current_index_] : "";
  view_.SetWindowTitle(product_title_ + " - " + caption);
}

void Monitor::DeviceCheckBoxClick(int index) {
  const int other = 1 - index;
  auto show_page = [this] {
    if (hooks.show_current_page) hooks.show_current_page();
  };
  if (view_.IsChecked(DeviceCheckBox(index))) {
    ShowDeviceImages(index, true);
    if (!view_.IsChecked(DeviceCheckBox(other))) {
      displayed_index_ = index;
      current_index_ = index;
      show_page();
    }
  } else {
    ShowDeviceImages(index, false);
    if (view_.IsChecked(DeviceCheckBox(other))) {
      displayed_index_ = other;
      current_index_ = other;
      show_page();
    }
  }
  failure_counter_[index] = 0;
  RefreshDeviceCaptions();
  show_page();
  if (view_.CurrentPage() == kStatusPage) RefreshStatusPage(true);
}

void Monitor::SelectDisplayedDevice(int index) {
  displayed_index_ = index;
  current_index_ = index;
  view_.SetImageVariant("Image0_D1", index == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
  view_.SetImageVariant("Image0_D2", index == 1 ? ImageVariant::kYellow : ImageVariant::kWhite);
  // Before the first detection there is nothing to name: the title keeps the product's own.
  if (current_.count != 0) RefreshDeviceCaptions();
  status_page_.Reset();
  RefreshStatusPage(true);
}

void Monitor::SelectUpgradeDevice(int index) {
  upgrade_page_index_ = index;
  current_index_ = index;
  if (index < current_.count) channel_.selection().current_drive = DriveOf(index);
}

void Monitor::RefreshStatusPage(bool force) {
  StatusPageInput in;
  in.enclosure_count = current_.count;
  in.any_device_checked = view_.IsChecked("CheckBox1") || view_.IsChecked("CheckBox3");
  if (displayed_index_ < current_.count) in.record = &records_[DriveOf(displayed_index_)];
  in.firmware_text = firmware_text_;
  in.fan_panel_switch = switches_.fan_panel;
  in.scan_display = switches_.scan_display;
  if (displayed_index_ < kMaxSlots) event_time_ = change_time_[displayed_index_];
  if (status_page_.Refresh(force, in)) flags.FirstPass = 0;
}

Monitor::PollOutcome Monitor::PollOne(int i, const std::string& counter) {
  EnclosureStatus& record = records_[DriveOf(i)];
  const IdentificationBlock& image = current_.identification[DriveOf(i)];
  std::array<uint8_t, 512> answer{};
  ControllerResult last = ControllerResult::kDone;
  if (current_.slots[i].hybrid) {
    PauseBetweenQueries();
    Panel(0, "1y," + counter);
    last = channel_.QueryController(query::kEnclosureInfo, answer);
    if (Aborted()) return PollOutcome::kAborted;
    if (last == ControllerResult::kDone) DecodeEnclosureInfo(answer, record);
  }
  Panel(0, "2x," + counter);
  if (last == ControllerResult::kDone) {
    for (uint16_t pass = 1; pass <= kRebuildLoopBound; ++pass) {
      const std::string p = HexByte(pass);
      Panel(0, p + ",yy," + counter);
      // Both steps run in one pass: an array answer that no longer reports a rebuild clears the
      // flag, and the member status is then read at once.
      if (rebuild_active_[i]) {
        PauseBetweenQueries();
        Panel(1, "y0," + p);
        last = channel_.QueryController(query::kArrayInfo, answer);
        if (Aborted()) return PollOutcome::kAborted;
        Panel(1, "y1," + p);
        if (last == ControllerResult::kDone) {
          if (DecodeRebuildProgress(answer, record)) break;
          rebuild_active_[i] = false;
        }
      }
      if (!rebuild_active_[i]) {
        PauseBetweenQueries();
        Panel(1, "y2," + p);
        last = channel_.QueryController(query::kMemberInfo, answer);
        if (Aborted()) return PollOutcome::kAborted;
        Panel(1, "y3," + p);
        if (last == ControllerResult::kDone) {
          if (DecodeMemberStatus(answer, IdentificationImage(image), record) == 0) break;
          rebuild_active_[i] = true;  // the next pass reads the progress
        }
      }
      Panel(0, p + ",yz," + counter);
      if (last != ControllerResult::kDone) break;
    }
  }
  return last == ControllerResult::kDone ? PollOutcome::kAnswered : PollOutcome::kFailed;
}

void Monitor::PollEnclosures() {
  ++poll_counter_;
  const std::string counter = HexByte(poll_counter_);
  Panel(3, "G = 2x, " + counter);
  if (flags.DeviceChangeCounter || DetectBusy || Aborted()) {
    flags.PollBusy = 0;
    return;
  }
  Panel(2, "SC = 1x" + HexByte(static_cast<uint32_t>(current_.count)) + counter);
  flags.PollBusy = 1;
  uint8_t changed = 0;
  for (int i = 0; i < kMaxShownDevices; ++i) {
    ui_.ProcessPendingEvents();
    if (Aborted()) {
      flags.PollBusy = 0;
      return;
    }
    Panel(0, "0x," + counter);
    if (!(i < current_.count && view_.IsChecked(DeviceCheckBox(i)) && i != flags.UpgradeLock)) {
      continue;
    }
    if (flags.FirstPass) {
      changed |= static_cast<uint8_t>(1 << i);
      continue;
    }
    Panel(0, "1x," + counter);
    current_index_ = i;
    channel_.selection().current_drive = DriveOf(i);
    if (failure_counter_[i] & 1) {  // every other poll after a failure is skipped
      ++failure_counter_[i];
      continue;
    }
    const PollOutcome outcome = PollOne(i, counter);
    if (outcome == PollOutcome::kAborted) {
      flags.PollBusy = 0;
      return;
    }
    if (outcome == PollOutcome::kFailed) {
      if (++failure_counter_[i] > 10) {
        view_.SetChecked(DeviceCheckBox(i), false);  // drops out of polling
        failure_counter_[i] = 0;
      }
    } else {
      changed |= static_cast<uint8_t>(1 << i);
      failure_counter_[i] = 0;
    }
  }
  Panel(0, "3x," + counter);
  if (Aborted()) {
    flags.PollBusy = 0;
    return;
  }
  Panel(0, "4x," + counter);
  if (hooks.log_pass) hooks.log_pass(changed);
  if (changed != 0 && view_.CurrentPage() == kStatusPage) RefreshStatusPage(flags.FirstPass != 0);
  if (view_.CurrentPage() == kSchedulePage && hooks.refresh_schedule_status) {
    hooks.refresh_schedule_status();
  }
  flags.PollBusy = 0;
  Panel(0, "5x," + counter);
}

}  // namespace ririzuv
