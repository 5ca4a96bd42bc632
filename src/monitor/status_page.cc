/*
 * Draws the Status page from one enclosure's status record: the condition labels, fan and
 * temperature in alarm colours, the mode, each disk's capacity and model, and the health line with
 * its scan buttons. Refresh draws only while page 0 shows and there is an enclosure, a checked
 * device and a record. It remembers the member flags and the progress it last showed, so the disks
 * and the health text are redrawn only when these change or when forced. ShowNotAnswering greys
 * the condition and disk labels, and the next Refresh that draws enables the condition labels
 * again.
 */
#include "monitor/status_page.h"

#include "enclosure/status_texts.h"

namespace ririzuv {
namespace {

// The texts that state the enclosure's condition: mode, capacity, firmware, health, fan and
// temperature. (The disk labels follow each disk's own state.)
constexpr const char* kConditionLabels[] = {"Label17", "Label27", "Label48", "Label18", "Label5",
                                            "Label7"};

// A serial is known when its field holds a character other than NUL and space: a slot whose
// disk was never seen reads as blanks or zeros.
bool SerialKnown(std::span<const uint8_t> serial) {
  for (uint8_t b : serial) {
    if (b != 0 && b != ' ') return true;
  }
  return false;
}

}  // namespace

void StatusPage::ShowNotAnswering() {
  for (const char* label : kConditionLabels) view_.SetEnabled(label, false);
  for (const char* label : {"Label25", "Label26", "Label51", "Label52"}) {
    view_.SetEnabled(label, false);
  }
}

bool StatusPage::Refresh(bool force, const StatusPageInput& in) {
  // Returning false here draws nothing, and the caller then leaves FirstPass set.
  if (view_.CurrentPage() != 0 || in.enclosure_count == 0 || !in.any_device_checked ||
      in.record == nullptr) {
    return false;
  }
  const EnclosureStatus& r = *in.record;
  for (const char* label : kConditionLabels) view_.SetEnabled(label, true);
  view_.SetText("Label48", in.firmware_text);

  const uint8_t alarm = r.alarm();
  view_.SetColor("Label5", (alarm & alarm_byte::kFanFail) ? kRed : kBlue);
  view_.SetColor("Label7", (alarm & alarm_byte::kOverHeat) ? kRed : kBlue);
  view_.SetText("Label5", std::to_string(r.fan_speed()));
  view_.SetText("Label7", std::to_string(r.temperature()));
  // The fan panel shows only when the switch is on, the fan-reporting bits equal kReportsFan, and
  // the whole alarm byte is not kHidePanel.
  view_.SetVisible("Panel11",
                   in.fan_panel_switch &&
                       (alarm & alarm_byte::kReportsFanMask) == alarm_byte::kReportsFan &&
                       alarm != alarm_byte::kHidePanel);

  view_.SetText("Label17", ModeName(r.mode_code()));

  // The disks and the configured capacity are redrawn only when forced or when the member flags
  // differ from the ones last drawn.
  if (force || r.member_flags() != shown_flags_) {
    shown_flags_ = r.member_flags();
    DrawDisk(r, Disk::kHdd1, "Label25", "Label51");
    DrawDisk(r, Disk::kHdd2, "Label26", "Label52");
    view_.SetText("Label27", CapacityText(r.configured_capacity()));
  }
  DrawCentre(r, in.scan_display);
  return true;
}

void StatusPage::DrawDisk(const EnclosureStatus& r, Disk disk, const char* capacity_label,
                          const char* model_label) {
  const std::string model = DiskText(r.model(disk), DiskTextKind::kModel);
  const std::string capacity = CapacityText(r.capacity(disk)) + "\n";
  switch (r.disk_state(disk)) {
    case DiskState::kAbsent: {
      // The last disk this enclosure's record holds stays on the page, greyed; a disk never
      // seen leaves the labels empty (they may still hold another enclosure's disk).
      if (SerialKnown(r.serial(disk))) {
        view_.SetText(capacity_label, capacity);
        view_.SetText(model_label, model);
      } else {
        view_.SetText(capacity_label, "");
        view_.SetText(model_label, "");
      }
      view_.SetEnabled(capacity_label, false);
      view_.SetEnabled(model_label, false);
      break;
    }
    case DiskState::kPresent:
      view_.SetColor(capacity_label, kNavy);
      view_.SetText(capacity_label, capacity);
      view_.SetText(model_label, model);
      view_.SetEnabled(capacity_label, true);
      view_.SetEnabled(model_label, true);
      break;
    // A failed disk turns red but keeps whatever enabled state its labels already had.
    case DiskState::kFailed:
      view_.SetColor(capacity_label, kRed);
      view_.SetText(capacity_label, capacity);
      view_.SetText(model_label, model);
      break;
    // A disk that has just been inserted leaves both labels exactly as they were.
    case DiskState::kInserted:
      break;
    case DiskState::kNone:
      view_.SetText(capacity_label, "");
      view_.SetText(model_label, "");
      break;
  }
}

void StatusPage::DrawCentre(const EnclosureStatus& r, bool scan_display) {
  const uint8_t activity = r.activity_flags();
  if (activity & activity_flag::kRunningMask) {
    const bool hdd1 = (activity & activity_flag::kHdd1Rebuilding) != 0;
    // The health text is redrawn only when the progress value moves. The 0xFF stored when the
    // enclosure goes idle makes the first running refresh redraw for any progress other than 0xFF.
    if (r.progress() != shown_progress_) {
      view_.SetText("Label18", HealthText(r, scan_display));
      if (scan_display && (activity & activity_flag::kScanOrTooSmall)) {
        // A rebuild on HDD1 relabels Button3; otherwise Button4 is relabelled.
        view_.SetText(hdd1 ? "Button3" : "Button4", hdd1 ? "Stop HDD1 Scan" : "Stop HDD2 Scan");
      }
    }
    shown_progress_ = r.progress();
    view_.SetVisible("Image0_Log", true);
    return;
  }
  // When the enclosure is idle, both stop buttons are hidden and the health text is rewritten on
  // every refresh.
  view_.SetVisible("Button3", false);
  view_.SetVisible("Button4", false);
  view_.SetText("Label18", HealthText(r, scan_display));
  shown_progress_ = 0xFF;
}

}  // namespace ririzuv
