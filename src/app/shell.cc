/*
 * Builds the main window and the modal event log dialog, and shows the stored system information
 * text in a message box with no icon when the status bar is double-clicked.
 */
#include "app/shell.h"

#include "app/qt_ui_port.h"

namespace ririzuv {

Shell::Shell(AppOptions options, uint8_t product_kind)
    : options_(std::move(options)), window_(product_kind), event_log_window_(&window_) {
  event_log_window_.setObjectName("TForm5");
  event_log_window_.setWindowTitle("Event Log");
  event_log_window_.setModal(true);
  mail_holder_.setObjectName("TForm7");
  connect(&window_, &MainWindow::statusBarDoubleClicked, this, &Shell::ShowSystemInformation);
}

UiPort& Shell::ui() { return window_.ui_port(); }

void Shell::ShowSystemInformation() {
  // Until SetSystemInformation has been called, the box shows an empty string.
  ui().ShowMessage(system_information_, kSystemInformationCaption, MessageIcon::kNone);
}

void Shell::Show() { window_.show(); }

}  // namespace ririzuv
