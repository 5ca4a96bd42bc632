// One SMTP exchange for a prepared mail: connect with the stored connection settings, send to
// the recipients (the sender alone for the test mail), disconnect. The session state follows
// the client's notifications; the status bar and the message boxes tell the user how it went.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "form/ui_port.h"
#include "mail/mail_composer.h"
#include "mail/mail_transport.h"
#include "mail/notification_settings.h"
#include "platform/clock.h"

namespace ririzuv::mail {

inline constexpr char kSendMailSuccess[] = "Send mail Success!";
inline constexpr char kMailIsSending[] = "Mail is Sending...";
inline constexpr char kConnect[] = "Connect";
// Used when the stored time-out is 0 or not a number: the twenty half-second waits the session
// allows for getting connected.
inline constexpr std::chrono::seconds kDefaultMailTimeout{10};

// MailSessionState values.
namespace session {
inline constexpr uint8_t kIdle = 0;
inline constexpr uint8_t kConnecting = 2;
inline constexpr uint8_t kConnected = 1;
inline constexpr uint8_t kTransferring = 16;
inline constexpr uint8_t kTransferred = 17;
}  // namespace session

// A mail ready to go, with the settings it goes out with (a copy: the page may be saved while
// the exchange runs).
struct MailJob {
  NotificationSettings settings;
  PendingMail mail;
  bool test_mail = false;  // TestMailFlag
};

struct SendResult {
  bool delivered = false;
  std::string error;  // the client's own text; empty when delivered or given up silently
};

// The account the stored lines describe, or the reason they describe none.
[[nodiscard]] bool AccountFrom(const NotificationSettings& settings, SmtpAccount* account,
                               std::string* error);

class MailSender {
 public:
  MailSender(MailTransport& transport, Clock& clock, UiPort& ui, std::string title);

  SendResult SendPreparedMail(const MailJob& job);
  uint8_t MailSessionState() const { return state_.load(); }

 private:
  void Fail(const std::string& error);

  MailTransport& transport_;
  Clock& clock_;
  UiPort& ui_;
  std::string title_;
  std::atomic<uint8_t> state_{session::kIdle};
};

}  // namespace ririzuv::mail
