// UiPort with real widgets: message boxes over the main window and the status bar's panels.
// Callable from any thread; work is handed to the GUI thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "form/ui_port.h"

class QMessageBox;

namespace ririzuv {

inline constexpr char kSystemInformationCaption[] = "System Information";

class PanelStatusBar;

class QtUiPort final : public UiPort {
 public:
  // Shows the prepared box; the default runs it modally. Tests put a recorder here.
  using Presenter = std::function<void(QMessageBox&)>;

  QtUiPort(QWidget* window, PanelStatusBar* status_bar);

  void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

  // Blocks until the box is closed, also when called off the GUI thread.
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
  // Off the GUI thread the text is queued and the call returns at once.
  void SetStatusPanel(int panel, std::string_view text) override;
  void ProcessPendingEvents() override;
  void PauseHandlingEvents(Clock& clock, uint32_t ms) override;
  std::string PanelText(int panel) const override;

 private:
  [[nodiscard]] bool OnGuiThread() const;
  void ShowOnGuiThread(const QString& text, const QString& caption, MessageIcon icon);

  QPointer<QWidget> window_;
  QPointer<PanelStatusBar> status_bar_;
  Presenter presenter_;
};

}  // namespace ririzuv
