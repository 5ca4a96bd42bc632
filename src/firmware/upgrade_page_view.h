// What firmware maintenance shows on the upgrade page and the main window besides message boxes
// and status-bar texts: the file name box, the device check boxes, the progress panel with its
// bar and the progress timer. The window, the CLI and tests each implement it.
#pragma once

#include <string_view>

namespace ririzuv {

class UpgradePageView {
 public:
  virtual ~UpgradePageView() = default;
  virtual void SetFileName(std::string_view path) = 0;  // Edit9
  // The message panel (4) takes what panels 0-3 leave of the status bar: long paths fit.
  virtual void WidenMessagePanel() = 0;
  virtual void SetDeviceCheckBoxesEnabled(bool enabled) = 0;   // CheckBox1 "Device1", CheckBox3
  virtual void SetProgressCaption(std::string_view text) = 0;  // Label12
  virtual void SetStepCaption(std::string_view text) = 0;      // Panel1's own caption
  virtual void SetProgressRange(int maximum) = 0;              // ProgressBar1, minimum 0
  virtual void SetProgressPosition(int position) = 0;
  virtual void ShowProgressPanel(bool shown) = 0;   // Panel1
  virtual void SetProgressTimer(bool running) = 0;  // Timer1 copies ProgressCounter to the bar
};

// For callers that show none of it.
class NullUpgradePageView final : public UpgradePageView {
 public:
  void SetFileName(std::string_view) override {}
  void WidenMessagePanel() override {}
  void SetDeviceCheckBoxesEnabled(bool) override {}
  void SetProgressCaption(std::string_view) override {}
  void SetStepCaption(std::string_view) override {}
  void SetProgressRange(int) override {}
  void SetProgressPosition(int) override {}
  void ShowProgressPanel(bool) override {}
  void SetProgressTimer(bool) override {}
};

}  // namespace ririzuv
