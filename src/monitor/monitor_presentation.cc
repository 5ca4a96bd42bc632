// What the window shows of the monitor: the progress bar, the SMART countdown, the device
// selectors and check boxes, the captions and title, and the Status page.
#include "enclosure/identification_image.h"
#include "enclosure/status_texts.h"
#include "form/control_names.h"
#include "monitor/monitor.h"

namespace ririzuv {

// Shows the atomic progress count as it stands on each tick and touches nothing else.
void Monitor::Timer1Timer() {
  const int value = static_cast<int>(progress_.load());
  // Only the Upgrade page has a progress bar; it keeps the count while other pages show.
  view_.SetProgress(control::kUpgradeProgress, value);
}

// Stamps time_stamp_ on every tick, then runs the SMART countdown. Starting from 60, the count
// drops by one per tick. The tick that finds 0 requests SMART data, wakes the worker and restarts
// the count at 60, so a request goes out every 61 ticks while nothing holds the countdown back.
void Monitor::Timer3Timer() {
  time_stamp_ = clock_.WallNow();
  // time_stamp_ has already been updated by this point. A device change, a detection, maintenance
  // or shutdown freezes the countdown and its text.
  if (flags.DeviceChangeCounter || flags.DetectBusy || flags.MaintenanceBusy ||
      flags.ShuttingDown) {
    return;
  }
  const bool smart_pending = (flags.WorkRequest.load() & work::kSmartData) != 0;
  if (view_.CurrentPage() == kPageSmart) {
    const unsigned n = flags.SmartCountdown.load();
    if (smart_pending || n == 0) {
      view_.SetText(control::kSmartCountdown, "Updating...");
    } else {
      view_.SetText(control::kSmartCountdown,
                    "Updates after " + std::to_string(n) + (n == 1 ? " second." : " seconds."));
    }
  }
  // While kSmartData is still pending the count stays where it is, so a second request is not
  // queued behind the first. Thresholds are added to each request until SmartThresholdsRead is
  // set.
  if (smart_pending) return;
  if (flags.SmartCountdown.load() != 0) {
    --flags.SmartCountdown;
  } else {
    flags.WorkRequest |= static_cast<uint8_t>(
        work::kSmartData | (flags.SmartThresholdsRead.load() ? 0 : work::kSmartThresholds));
    flags.wake.Notify();
    flags.SmartCountdown = kSmartCountdownStart;
  }
}

void Monitor::SetMenuImagesEnabled(bool enabled) {
  for (std::string_view image : control::kMenuImages) view_.SetEnabled(image, enabled);
}

void Monitor::ShowDeviceImages(int index, bool shown) {
  view_.SetVisible(control::DeviceSelector(index), shown);
  view_.SetVisible(control::UpgradeSelector(index), shown);
}

// Picks current_index_ from the page shown, since the Upgrade page keeps its own choice. It then
// loads that enclosure's firmware text, switches and drive. Finally it rebuilds every enclosure's
// caption as the model plus its fixed-drive letters: for example, letters C and E give "[C E]",
// and a disk with no fixed letters gives "[]".
void Monitor::RefreshDeviceCaptions() {
  current_index_ = view_.CurrentPage() == kPageUpgrade ? upgrade_page_index_ : displayed_index_;
  // With no enclosure at that index, the firmware text, the switches and the channel drive keep
  // their previous values.
  if (current_index_ < current_.count) {
    const IdentificationBlock& image = current_.identification[DriveOf(current_index_)];
    firmware_text_ = FirmwareRevisionText(IdentificationImage(image));
    switches_ = FirmwareSwitchesOf(firmware_text_, current_.slots[current_index_].hybrid);
    channel_.selection().current_drive = DriveOf(current_index_);
  }
  view_.SetText(control::kScanText, "");
  view_.SetVisible(control::kScanBack, false);
  view_.SetVisible(control::kScanForward, false);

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
    captions_[i] = DiskText(std::span<const uint8_t>(image).subspan(
                                identification_offset::kEnclosureModel,
                                identification_offset::kEnclosureModelWidth),
                            DiskTextKind::kModelZerosAsSpaces) +
                   " [" + on_drive + "]";
    // Every detected enclosure gets a caption, but only the first kMaxShownDevices have controls
    // that carry it as a hint.
    if (i < kMaxShownDevices) {
      view_.SetHint(control::DeviceCheck(i), captions_[i]);
      view_.SetHint(control::DeviceSelector(i), captions_[i]);
      view_.SetHint(control::UpgradeSelector(i), captions_[i]);
    }
  }
  const std::string caption = current_index_ < current_.count ? captions_[current_index_] : "";
  view_.SetWindowTitle(product_title_ + " - " + caption);
}

// other = 1 - index assumes exactly two devices. Checking a box while the other is unchecked
// displays the newly checked device. Unchecking a box while the other stays checked moves the
// display to the other device.
void Monitor::DeviceCheckBoxClick(int index) {
  const int other = 1 - index;
  auto show_page = [this] {
    if (hooks.show_current_page) hooks.show_current_page();
  };
  if (view_.IsChecked(control::DeviceCheck(index))) {
    ShowDeviceImages(index, true);
    if (!view_.IsChecked(control::DeviceCheck(other))) {
      displayed_index_ = index;
      current_index_ = index;
      show_page();
    }
  } else {
    ShowDeviceImages(index, false);
    if (view_.IsChecked(control::DeviceCheck(other))) {
      displayed_index_ = other;
      current_index_ = other;
      show_page();
    }
  }
  // Clearing both counts lets the device be polled on the next pass, instead of having that poll
  // skipped as happens after a failure.
  failure_counter_[index] = 0;
  failed_polls_[index] = 0;
  PaintDeviceSelectors();
  RefreshDeviceCaptions();
  show_page();
  if (view_.CurrentPage() == kPageStatus) RefreshStatusPage(true);
}

void Monitor::PaintDeviceSelectors() {
  view_.SetImageVariant(control::kDevice1Selector,
                        displayed_index_ == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
  view_.SetImageVariant(control::kDevice2Selector,
                        displayed_index_ == 1 ? ImageVariant::kYellow : ImageVariant::kWhite);
}

// The page is reset before the forced refresh, so it is drawn afresh for the new enclosure.
void Monitor::SelectDisplayedDevice(int index) {
  displayed_index_ = index;
  current_index_ = index;
  PaintDeviceSelectors();
  // Before the first detection there is nothing to name: the title keeps the product's own.
  if (current_.count != 0) RefreshDeviceCaptions();
  status_page_.Reset();
  RefreshStatusPage(true);
}

void Monitor::SelectUpgradeDevice(int index) {
  upgrade_page_index_ = index;
  current_index_ = index;
  // An index past the detected count changes only the page choice; the channel keeps its current
  // drive.
  if (index < current_.count) channel_.selection().current_drive = DriveOf(index);
}

void Monitor::RefreshStatusPage(bool force) {
  StatusPageInput in;
  in.enclosure_count = current_.count;
  in.any_device_checked =
      view_.IsChecked(control::kDevice1Check) || view_.IsChecked(control::kDevice2Check);
  if (displayed_index_ < current_.count) in.record = &records_[DriveOf(displayed_index_)];
  in.firmware_text = firmware_text_;
  in.fan_panel_switch = switches_.fan_panel;
  in.scan_display = switches_.scan_display;
  if (displayed_index_ < kMaxSlots) event_time_ = change_time_[displayed_index_];
  // The first refresh that actually draws ends FirstPass. After that, PollEnclosures queries the
  // enclosures instead of only marking them as changed.
  if (status_page_.Refresh(force, in)) flags.FirstPass = 0;
  // Refresh enables the condition labels again, so a device that is still not answering is greyed
  // once more here.
  if (displayed_index_ < kMaxShownDevices && failed_polls_[displayed_index_] != 0) {
    status_page_.ShowNotAnswering();
  }
}

}  // namespace ririzuv
