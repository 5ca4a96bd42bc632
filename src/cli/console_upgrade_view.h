// The upgrade page on a terminal: one progress line with the step ("Process 2 / 3"), a bar and
// the unit count, redrawn as the flash work goes on; plain step lines where standard error is
// no terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "firmware/upgrade_page_view.h"

namespace ririzuv::cli {

class ConsoleUpgradeView final : public UpgradePageView {
 public:
  ConsoleUpgradeView(std::ostream& err, bool terminal, const std::atomic<uint32_t>& progress)
      : err_(err), terminal_(terminal), progress_(progress) {}

  void SetFileName(std::string_view) override {}
  void WidenMessagePanel() override {}
  void SetDeviceCheckBoxesEnabled(bool) override {}
  void SetProgressCaption(std::string_view) override {}
  void SetStepCaption(std::string_view text) override;
  void SetProgressRange(int maximum) override { maximum_ = maximum > 0 ? maximum : 1; }
  void SetProgressPosition(int) override { Draw(); }
  void ShowProgressPanel(bool shown) override;
  void SetProgressTimer(bool) override {}

  // Redraws the line when the count has moved; called between flash units.
  void Draw();
  // Ends the progress line so another message starts on a line of its own.
  void BreakLine();

 private:
  std::ostream& err_;
  bool terminal_;
  const std::atomic<uint32_t>& progress_;
  std::string step_;
  int maximum_ = 1;
  uint32_t drawn_ = ~0u;
  bool line_open_ = false;
};

}  // namespace ririzuv::cli
