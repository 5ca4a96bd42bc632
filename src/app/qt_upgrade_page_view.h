// The Upgrade page's display on the real window: the file name box, the device check boxes, the
// progress panel with its bar, the message panel's width and Timer1.
#pragma once

#include "firmware/upgrade_page_view.h"

namespace ririzuv {

class MainWindow;

class QtUpgradePageView final : public UpgradePageView {
 public:
  explicit QtUpgradePageView(MainWindow& window) : window_(window) {}

  void SetFileName(std::string_view path) override;
  void WidenMessagePanel() override;
  void SetDeviceCheckBoxesEnabled(bool enabled) override;
  void SetProgressCaption(std::string_view text) override;
  void SetStepCaption(std::string_view text) override;
  void SetProgressRange(int maximum) override;
  void SetProgressPosition(int position) override;
  void ShowProgressPanel(bool shown) override;
  void SetProgressTimer(bool running) override;

 private:
  MainWindow& window_;
};

}  // namespace ririzuv
