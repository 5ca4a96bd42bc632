// The SMART page's logic: the chosen member disk's attribute grid with its row colours, the
// verdict, the 4K line, the title, and what a selected cell shows. Qt-free; it draws through
// SmartPageView and reports in the status bar through UiPort.
#pragma once

#include <string>
#include <string_view>

#include "form/ui_port.h"
#include "smart/smart_page_view.h"
#include "smart/smart_rating.h"
#include "smart/smart_store.h"

namespace ririzuv {

inline constexpr PageColor kRowError{255, 0, 0};
inline constexpr PageColor kRowAlert{255, 255, 0};
inline constexpr PageColor kRowGood{255, 255, 255};
inline constexpr PageColor kVerdictGood{0, 0, 0};
inline constexpr PageColor kVerdictWarning{128, 0, 0};
inline constexpr PageColor kVerdictError{255, 0, 0};

// The disk the page shows and how to name it.
struct SmartPageInput {
  int enclosure = 0;             // the enclosure shown on the Status page
  std::string_view disk_name;    // "HDD1" / "HDD2"
  std::string_view description;  // the disk's description on the Status page (its model)
};

class SmartPage {
 public:
  SmartPage(SmartPageView& view, UiPort& ui) : view_(view), ui_(ui) {}

  int selected_disk() const { return disk_; }
  // The disk selectors: the choice is kept across refreshes.
  void SelectDisk(int disk) { disk_ = disk == 1 ? 1 : 0; }

  // Rebuilds the page from the buffers for the selected disk.
  void Refresh(const SmartStore& store, const SmartPageInput& in);
  // A cell of the attribute grid became current.
  void CellSelected(int column, int row);

  const SmartReport& report() const { return report_; }

 private:
  SmartPageView& view_;
  UiPort& ui_;
  int disk_ = 0;
  bool grid_shown_ = false;  // the grid was filled since it was last hidden
  SmartReport report_;
  SmartBlock data_{};
};

}  // namespace ririzuv
