// An UpgradePageView that keeps what the upgrade page would show, for assertions.
#pragma once

#include <string>
#include <vector>

#include "firmware/upgrade_page_view.h"

namespace ririzuv::testing {

// Each override only stores its argument in a public field, so a test can read afterwards what the
// upgrade page would have shown. Nothing here calls back into the code under test.
class RecordingUpgradeView final : public UpgradePageView {
 public:
  void SetFileName(std::string_view path) override { file_name = path; }
  void WidenMessagePanel() override { widened = true; }
  void SetDeviceCheckBoxesEnabled(bool enabled) override { check_boxes_enabled = enabled; }
  void SetProgressCaption(std::string_view text) override { progress_caption = text; }
  // Step captions are appended rather than overwritten, so a test can check the whole sequence of
  // steps in order.
  void SetStepCaption(std::string_view text) override { steps.emplace_back(text); }
  void SetProgressRange(int maximum) override { bar_maximum = maximum; }
  // Every position is kept, not just the latest, so a test can check how the bar moved.
  void SetProgressPosition(int position) override { bar_positions.push_back(position); }
  void ShowProgressPanel(bool shown) override { panel_shown = shown; }
  void SetProgressTimer(bool running) override { timer_running = running; }

  std::string file_name;
  bool widened = false;
  bool check_boxes_enabled = true;
  std::string progress_caption;
  std::vector<std::string> steps;
  // -1 means no range has been set yet.
  int bar_maximum = -1;
  std::vector<int> bar_positions;
  bool panel_shown = false;
  bool timer_running = false;
};

}  // namespace ririzuv::testing
