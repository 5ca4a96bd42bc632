// The Upgrade page wired into the desktop program: its buttons, the file dialog, and the
// desktop session's end held off while the firmware is written.
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QSessionManager>

#include "app/desktop_program.h"
#include "firmware/image_file.h"

namespace ririzuv {

// Builds the view, the upgrade engine and the page, then connects the two buttons and the session
// manager's commit request.
void DesktopProgram::WireUpgradePage() {
  MainWindow& w = shell_.window();
  Monitor& m = *monitor_;
  upgrade_view_ = std::make_unique<QtUpgradePageView>(w);
  // The upgrade shares the monitor's MaintenanceBusy and UpgradeLock flags and the session's
  // progress, so the monitor and the session can see an upgrade that is running.
  upgrade_ = std::make_unique<FirmwareUpgrade>(
      session_->channel(), session_->flash(), *upgrade_view_,
      MaintenanceFlags{m.flags.MaintenanceBusy, m.flags.UpgradeLock, session_->progress()});
  upgrade_page_ = std::make_unique<UpgradePage>(*upgrade_, shell_.ui(), *upgrade_view_,
                                                [&m]() -> std::optional<ChosenEnclosure> {
                                                  const DetectionTables& t = m.current();
                                                  const int index = m.upgrade_page_index();
                                                  if (index < 0 || index >= t.count)
                                                    return std::nullopt;
                                                  return ChosenEnclosureAt(t, index);
                                                });
  file_dialog_ = [&w]() -> std::optional<std::string> {
    const QString path =
        QFileDialog::getOpenFileName(&w, "Open", QString(), "Binary code (*.bin);;All files (*.*)");
    // Cancelling the dialog gives an empty path and so nullopt. A chosen path is converted with
    // the local file-name encoding.
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
  };
  // Each click is checked against both names; any other control name does nothing here.
  connect(&w, &MainWindow::controlClicked, this, [this](const QString& name) {
    if (name == "Image2_Load") LoadClicked();
    if (name == "Image2_Upgrade") upgrade_page_->UpgradeClicked();
  });
  // Logout and shutdown ask the program first; while the flash is written the answer is no.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
      // While MaintenanceBusy is zero the request is left alone, so the session may end.
      if (monitor_->flags.MaintenanceBusy.load() == 0) return;
      if (manager.allowsInteraction()) {
        // When interaction is allowed, MaySessionEnd runs first and release() then frees
        // interaction for other clients; in either case a busy flash ends in cancel().
        MaySessionEnd();
        manager.release();
      }
      manager.cancel();
    });
  }
}

void DesktopProgram::LoadClicked() {
  // The dialog opens only if the page allows it.
  if (!upgrade_page_->MayOpenFileDialog()) return;
  const std::optional<std::string> path = file_dialog_();
  // A new image file object is made for every choice, even a cancelled one; FileChosen then
  // receives nullopt as the path.
  const std::unique_ptr<ImageFile> file = MakeDiskImageFile();
  upgrade_page_->FileChosen(path, *file);
}

}  // namespace ririzuv
