// Alert mail for the console monitor of the mailing family member (kind 0): the mail service
// with its worker on the monitor's loop, and the hard-disk alarm raised when a member disk goes
// absent between two log passes. The event log's alarm events take over raising once they join.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "form/main_thread_dispatcher.h"
#include "mail/curl_mail_transport.h"
#include "mail/email_thread.h"
#include "mail/mail_service.h"
#include "monitor/monitor.h"
#include "platform/settings_store.h"

namespace ririzuv::cli {

class MonitorMail {
 public:
  MonitorMail(MainThreadDispatcher& loop, Clock& clock, UiPort& ui, std::atomic<uint8_t>& request,
              std::string title, std::vector<std::string> system_information);
  ~MonitorMail();

  // Start-up repair and the first load, then the mail worker.
  void Start();
  void Stop();
  // After each log pass: an HDD whose absent state is new since the last pass raises event 1.
  void AfterLogPass(const Monitor& monitor, uint8_t changed_mask);
  uint8_t DontSendMask() { return service_.settings().DontSendMask; }
  // An alarm the event log raised, worded by it.
  void RequestEventMail(uint8_t event, const std::vector<std::string>& description) {
    service_.RequestEventMail(event, description);
  }

 private:
  SettingsStore store_;
  std::atomic<bool> abort_{false};
  mail::CurlMailTransport transport_;
  mail::MailService service_;
  mail::EmailThread thread_;
  std::array<std::optional<std::array<bool, 2>>, kMaxShownDevices> absent_{};
};

}  // namespace ririzuv::cli
