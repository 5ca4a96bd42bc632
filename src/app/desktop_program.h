// The desktop program's start-up and life: the drive backend, the controller channel, the
// monitor and its worker threads wired to the main window, hot-plug, the system information,
// the settings repair, and an orderly close (threads joined before the window goes).
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/email_page_binding.h"
#include "app/qt_dispatcher.h"
#include "app/qt_upgrade_page_view.h"
#include "app/shell.h"
#include "app/smart_page_controller.h"
#include "firmware/firmware_upgrade.h"
#include "firmware/upgrade_page.h"
#include "mail/curl_mail_transport.h"
#include "mail/dispatched_ui.h"
#include "mail/email_page.h"
#include "mail/email_thread.h"
#include "mail/mail_service.h"
#include "maintenance/backup_schedule.h"
#include "eventlog/event_log.h"
#include "monitor/monitor.h"
#include "monitor/monitor_threads.h"
#include "platform/clock.h"
#include "platform/device_watcher.h"
#include "platform/settings_store.h"
#include "session/event_log_wiring.h"
#include "session/session.h"

namespace ririzuv {

class EventLogDialog;

class DesktopProgram : public QObject {
  Q_OBJECT

 public:
  // Nothing when the scenario cannot be loaded; `error` says why.
  // `clock` replaces the system clock (tests); it must outlive the program.
  // `holds_instance_lock`: this copy holds the single-instance lock, so it keeps the real log.
  static std::unique_ptr<DesktopProgram> Create(Shell& shell, std::string& error,
                                                Clock* clock = nullptr,
                                                bool holds_instance_lock = true);
  ~DesktopProgram() override;

  // The start-up sequence of the main window; the first detection begins at once.
  void FormCreate();
  // Sets ShuttingDown, stops the timers and joins the worker threads. Idempotent.
  void Shutdown();

  Monitor& monitor() { return *monitor_; }
  BackupSchedule& schedule() { return *schedule_; }
  SmartPageController& smart() { return *smart_; }
  mail::MailService& mail() { return *mail_; }
  UpgradePage& upgrade_page() { return *upgrade_page_; }
  // The virtual enclosure when it is the backend (tests look at its flash), else nothing.
  virtual_enclosure::VirtualDriveIo* virtual_io() { return session_->backend().virtual_io(); }

  // The load button's file dialog: a path, or nothing when cancelled. Tests answer it.
  using FileDialog = std::function<std::optional<std::string>()>;
  void SetFileDialog(FileDialog dialog) { file_dialog_ = std::move(dialog); }
  // The desktop session is ending (logout, shutdown): false keeps it from ending while the
  // firmware is written, with the same message the window's close gives.
  bool MaySessionEnd();
  Session& session() { return *session_; }
  // After Shutdown: a drive call is still stalled in the backend, so the program (which owns the
  // backend and its clock) must stay until the process ends.
  [[nodiscard]] bool DriveCallStalled() {
    return session_ && session_->backend().DriveCallInFlight();
  }
  eventlog::EventLog& event_log() { return *event_log_; }

  // The Status page's log button: a new Event Log window, modal; ignored while one is open.
  void OpenEventLog();
  // Runs the window (default: modally). Tests show it and drive it instead.
  void SetEventLogPresenter(std::function<void(EventLogDialog&)> presenter) {
    event_log_presenter_ = std::move(presenter);
  }

 private:
  DesktopProgram(Shell& shell, Clock* clock);
  void WireWindow();
  bool MayClose();
  void WireUpgradePage();
  void LoadClicked();
  void ReportUnopenableDrives();
  void CreateMail(const std::vector<std::string>& system_information);

  Shell& shell_;
  SystemClock system_clock_;
  Clock& clock_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Monitor> monitor_;
  std::unique_ptr<BackupSchedule> schedule_;
  QtDispatcher dispatcher_;
  std::unique_ptr<MonitorThreads> threads_;
  std::unique_ptr<SmartPageController> smart_;
  std::unique_ptr<DeviceWatcher> watcher_;
  // The mail side: settings, the SMTP client on the mail worker, and the E-mail page.
  SettingsStore mail_store_;
  std::atomic<bool> mail_abort_{false};
  std::unique_ptr<mail::CurlMailTransport> mail_transport_;
  std::unique_ptr<mail::DispatchedUi> mail_ui_;
  std::unique_ptr<mail::MailService> mail_;
  std::unique_ptr<mail::EmailThread> email_thread_;
  std::unique_ptr<QtEmailPageView> email_view_;
  std::unique_ptr<mail::EmailPage> email_page_;
  bool shut_down_ = false;
  std::unique_ptr<QtUpgradePageView> upgrade_view_;
  std::unique_ptr<FirmwareUpgrade> upgrade_;
  std::unique_ptr<UpgradePage> upgrade_page_;
  FileDialog file_dialog_;
  eventlog::LogFolderClaim log_claim_;
  std::unique_ptr<eventlog::EventLog> event_log_;
  std::function<void(EventLogDialog&)> event_log_presenter_;
  bool event_log_open_ = false;
};

}  // namespace ririzuv
