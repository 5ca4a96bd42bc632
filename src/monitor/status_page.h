// The Status page: array mode, capacity, fan and temperature, firmware revision, each member
// disk's capacity and model, and the centre text with rebuild progress or overall health.
#pragma once

#include <cstdint>
#include <string>

#include "enclosure/enclosure_status.h"
#include "form/form_view.h"

namespace ririzuv {

struct StatusPageInput {
  const EnclosureStatus* record = nullptr;  // the displayed enclosure's record
  int enclosure_count = 0;
  bool any_device_checked = false;
  std::string firmware_text;      // the shared firmware revision text
  bool fan_panel_switch = false;  // hybrid enclosure or firmware dated 100126 or later
  bool scan_display = false;      // firmware dated 90619 or later
};

class StatusPage {
 public:
  explicit StatusPage(FormView& view) : view_(view) {}

  // Redraws the page when it is current. `force` rebuilds the disk labels even when the member
  // flags did not change. Returns true when it drew (the caller then clears FirstPass).
  bool Refresh(bool force, const StatusPageInput& in);

  // The enclosure stopped answering: grey every text that states its condition, since the page
  // no longer knows it. The next Refresh after Reset() brings them back.
  void ShowNotAnswering();
  // Forget what was shown, so the next refresh draws everything.
  void Reset() {
    shown_flags_ = 0xFF;
    shown_progress_ = 0xFF;
  }

 private:
  void DrawDisk(const EnclosureStatus& r, Disk disk, const char* capacity_label,
                const char* model_label);
  void DrawCentre(const EnclosureStatus& r, bool scan_display);

  FormView& view_;
  uint8_t shown_flags_ = 0xFF;
  uint8_t shown_progress_ = 0xFF;
};

}  // namespace ririzuv
