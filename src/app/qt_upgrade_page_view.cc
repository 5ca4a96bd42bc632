/*
 * Implements the Upgrade page's display by passing each call to the main window's form view under
 * a fixed control name. Two calls work differently: the progress range is set on the bar widget
 * directly, and the message panel's width is worked out from the status bar.
 */
#include "app/qt_upgrade_page_view.h"

#include <QProgressBar>

#include "app/main_window.h"
#include "app/panel_status_bar.h"

namespace ririzuv {

void QtUpgradePageView::SetFileName(std::string_view path) {
  window_.form_view().SetText("Edit9", path);
}

void QtUpgradePageView::WidenMessagePanel() {
  PanelStatusBar* bar = window_.status_bar();
  int others = 0;
  // Adds up the widths of panels 0 to 3, so that panel 4 can take whatever width is left on the
  // bar.
  for (int p = 0; p < 4; ++p) others += PanelStatusBar::kPanelWidths[p];
  // The bar spans the window; before the first layout its own width is not yet known.
  const int width = std::max(bar->width(), window_.width());
  // For example, a width of 800 with 500 taken by the others gives panel 4 a width of 300, but
  // never less than panel 4's own default width.
  bar->SetPanelWidth(4, std::max(PanelStatusBar::kPanelWidths[4], width - others));
}

void QtUpgradePageView::SetDeviceCheckBoxesEnabled(bool enabled) {
  window_.form_view().SetEnabled("CheckBox1", enabled);
  window_.form_view().SetEnabled("CheckBox3", enabled);
}

void QtUpgradePageView::SetProgressCaption(std::string_view text) {
  window_.form_view().SetText("Label12", text);
}

void QtUpgradePageView::SetStepCaption(std::string_view text) {
  window_.form_view().SetText("Panel1", text);
}

void QtUpgradePageView::SetProgressRange(int maximum) {
  // The form view has no setter for the range, so the bar is looked up by name; if no such bar
  // exists, nothing happens.
  if (auto* bar = window_.findChild<QProgressBar*>("ProgressBar1")) bar->setRange(0, maximum);
}

void QtUpgradePageView::SetProgressPosition(int position) {
  window_.form_view().SetProgress("ProgressBar1", position);
}

void QtUpgradePageView::ShowProgressPanel(bool shown) {
  window_.form_view().SetVisible("Panel1", shown);
}

void QtUpgradePageView::SetProgressTimer(bool running) {
  window_.form_view().SetTimerEnabled(1, running);
}

}  // namespace ririzuv
