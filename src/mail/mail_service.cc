/*
 * Coordinates notification mail between the main thread and the mail worker. Alarms and settings
 * changes set bits in the shared MailRequest byte and wake the worker. WorkerStep runs
 * ServeRequests on the main thread, which loads the settings and composes the event mail, then
 * sends that mail on the worker. The test button composes on the main thread and leaves the job in
 * queued_ under its mutex. Guarded takes SendGuard when a job is built and only Deliver releases
 * it, so at most one prepared mail exists at a time.
 */
#include "mail/mail_service.h"

#include "mail/startup_settings.h"

namespace ririzuv::mail {

MailService::MailService(SettingsStore& store, MailTransport& transport, Clock& clock, UiPort& ui,
                         std::atomic<uint8_t>& mail_request, std::string title,
                         std::vector<std::string> system_information)
    : store_(store),
      clock_(clock),
      ui_(ui),
      mail_request_(mail_request),
      title_(std::move(title)),
      system_information_(std::move(system_information)),
      sender_(transport, clock, ui, title_),
      default_folder_(store.folder().string() + "/") {}

std::string MailService::Start() {
  const StartupSettings startup = RepairNotificationSettings(store_);
  settings_.SettingsExist = startup.settings_exist;
  settings_.folder = default_folder_;
  settings_.DontSendMask = 0;
  if (startup.reload_requested) {
    // The load itself runs later, on the main thread, through ServeRequests on the worker's next
    // pass.
    mail_request_ |= kReloadSettings;
    WakeWorker();
  }
  return startup.error;
}

void MailService::RequestEventMail(uint8_t event_number, std::vector<std::string> description) {
  event_number_ = event_number;
  description_ = std::move(description);
  mail_request_ |= kSendEventMail;
  WakeWorker();
}

void MailService::Load() {
  const std::string error = LoadNotificationSettings(
      store_, settings_, mail_request_, default_folder_, [this] { ui_.ProcessPendingEvents(); });
  if (!error.empty()) ui_.SetStatusPanel(4, error);
}

std::optional<MailJob> MailService::Guarded(MailJob job) {
  bool expected = false;
  // Fails while another job holds the guard, so the new mail is dropped rather than waiting.
  if (!send_guard_.compare_exchange_strong(expected, true)) return std::nullopt;
  return job;
}

std::optional<MailJob> MailService::ServeRequests() {
  const uint8_t request = mail_request_.load();
  ui_.SetStatusPanel(2, "Email=" + std::to_string(request));
  if (request & kReloadSettings) Load();
  std::optional<MailJob> job;
  if (request & kSendEventMail) {
    // An event mail is composed only once the settings are loaded and list at least one recipient.
    if (settings_.SettingsLoaded && settings_.recipient_count != 0) {
      job = Guarded(
          {settings_,
           ComposeAlertMail(settings_, event_number_, description_, system_information_, title_),
           false});
    }
    // Cleared whether or not a mail was built, so a refused request is not retried.
    mail_request_ &= static_cast<uint8_t>(~kSendEventMail);
  }
  return job;
}

std::optional<MailJob> MailService::PrepareTestMail() {
  if (settings_.ChangedFields != 0) {
    ui_.ShowMessage(kSettingChanged, kEmailCaption, MessageIcon::kNone);
    return std::nullopt;
  }
  if (!settings_.SettingsLoaded) {
    ui_.ShowMessage(kSettingNotReady, kEmailCaption, MessageIcon::kNone);
    return std::nullopt;
  }
  return Guarded({settings_, ComposeTestMail(system_information_, title_), true});
}

SendResult MailService::Deliver(const MailJob& job) {
  SendResult result = sender_.SendPreparedMail(job);
  // Released even when the send fails, so the next job can be prepared.
  send_guard_ = false;
  return result;
}

void MailService::SendTestMail() {
  auto job = PrepareTestMail();
  if (!job) return;
  std::lock_guard lock(queued_mutex_);
  queued_ = std::move(job);
  WakeWorker();
}

bool MailService::HasWork() {
  if (mail_request_.load() != 0) return true;
  std::lock_guard lock(queued_mutex_);
  return queued_.has_value();
}

void MailService::WorkerStep(const RunOnMainThread& run_on_main) {
  std::optional<MailJob> job;
  if (mail_request_.load() != 0) run_on_main([&] { job = ServeRequests(); });
  if (job) Deliver(*job);
  std::optional<MailJob> queued;
  {
    std::lock_guard lock(queued_mutex_);
    // Swapping empties queued_ under the lock, so the slow exchange below runs without holding the
    // mutex.
    queued.swap(queued_);
  }
  if (queued) Deliver(*queued);
}

}  // namespace ririzuv::mail
