// The desktop program assembled: the main window, its options and the window-level services
// that belong to no page (the system information box). The monitor attaches here.
#pragma once

#include <QDialog>
#include <QObject>
#include <cstdint>
#include <string>

#include "app/app_options.h"
#include "app/main_window.h"

namespace ririzuv {

class Shell : public QObject {
  Q_OBJECT

 public:
  explicit Shell(AppOptions options, uint8_t product_kind = kBuildProductKind);

  [[nodiscard]] const AppOptions& options() const { return options_; }
  [[nodiscard]] MainWindow& window() { return window_; }
  // What the monitor drives.
  [[nodiscard]] FormView& form_view() { return window_.form_view(); }
  [[nodiscard]] UiPort& ui();

  // The text shown by a double click on the status bar (built once at start-up).
  void SetSystemInformation(std::string text) { system_information_ = std::move(text); }
  void ShowSystemInformation();

  void Show();

 private:
  AppOptions options_;
  // Created in this order at start: the main window, the event log window (its content comes
  // with the log files) and the never-shown object that will carry the mail client.
  MainWindow window_;
  QDialog event_log_window_;
  QObject mail_holder_;
  std::string system_information_;
};

}  // namespace ririzuv
