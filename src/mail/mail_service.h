// The mail side of the program in one place: the settings in memory, the requests raised by
// alarms (MailEventNumber and the description lines) and by the page (reload), the test mail,
// and SendGuard. Requests are served on the main thread; the SMTP exchange itself runs on the
// mail worker, so a slow or dead server never holds the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mail/mail_composer.h"
#include "mail/mail_sender.h"
#include "mail/notification_settings.h"
#include "platform/settings_store.h"
#include "platform/worker_wake.h"

namespace ririzuv::mail {

inline constexpr char kSettingChanged[] =
    "E-Mail setting was changed, please click \"OK\" or \"Ignore\" button first!";
inline constexpr char kSettingNotReady[] = "E-Mail setting isn't ready!";

// Runs work on the main thread and returns when it has run.
using RunOnMainThread = std::function<void(const std::function<void()>&)>;

class MailService {
 public:
  MailService(SettingsStore& store, MailTransport& transport, Clock& clock, UiPort& ui,
              std::atomic<uint8_t>& mail_request, std::string title,
              std::vector<std::string> system_information);

  // Start-up: repairs an existing settings key and asks the worker for a load, or notes the
  // default text folder when there is none. Returns the store's complaint, if any.
  std::string Start();

  // Main thread only.
  NotificationSettings& settings() { return settings_; }
  const std::string& default_folder() const { return default_folder_; }
  const std::string& title() const { return title_; }
  uint8_t MailEventNumber() const { return event_number_; }
  const std::vector<std::string>& event_description() const { return description_; }

  // An alarm: the event number (1..4) and its description lines, then bit 1 of MailRequest. A
  // later request before the worker runs replaces this one.
  void RequestEventMail(uint8_t event_number, std::vector<std::string> description);

  // The worker step's main-thread half: shows "Email=" + MailRequest, loads when asked,
  // composes the event mail when asked and allowed. A mail to send comes back with SendGuard
  // taken; Deliver releases it.
  std::optional<MailJob> ServeRequests();
  // The test button: refuses while the page has unsaved changes or the settings are not
  // loaded (telling the user); otherwise the test mail with SendGuard taken.
  std::optional<MailJob> PrepareTestMail();
  // Runs the exchange on the calling thread and releases SendGuard.
  SendResult Deliver(const MailJob& job);

  // The window's test button: prepares the test mail and leaves it to the worker.
  void SendTestMail();
  // One pass of the mail worker: hands the requests to the main thread when MailRequest is
  // non-zero, then sends whatever mail is waiting, here on the worker.
  void WorkerStep(const RunOnMainThread& run_on_main);

  // Whether the worker has anything to do: a request in MailRequest or a test mail waiting.
  bool HasWork();
  // Wakes the worker; called by everything that hands it work (MailRequest written outside this
  // class included), so it sleeps while there is none.
  void WakeWorker() { wake_.Notify(); }
  WorkerWake& wake() { return wake_; }

  bool SendGuard() const { return send_guard_.load(); }
  std::atomic<uint8_t>& mail_request() { return mail_request_; }
  MailSender& sender() { return sender_; }

 private:
  void Load();
  std::optional<MailJob> Guarded(MailJob job);

  SettingsStore& store_;
  Clock& clock_;
  UiPort& ui_;
  std::atomic<uint8_t>& mail_request_;
  std::string title_;
  std::vector<std::string> system_information_;
  MailSender sender_;
  NotificationSettings settings_;
  std::string default_folder_;
  uint8_t event_number_ = 1;
  std::vector<std::string> description_;
  std::atomic<bool> send_guard_{false};
  std::mutex queued_mutex_;
  std::optional<MailJob> queued_;  // the test mail, waiting for the worker
  WorkerWake wake_;
};

}  // namespace ririzuv::mail
