// The SMTP client the sender drives: connect (greeting, EHLO or HELO, login when asked and
// offered, RSET), send one message (MAIL FROM, RCPT TO in order, DATA), disconnect (QUIT), with
// the notifications the sender's state follows. Calls block; they run on the mail worker.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "mail/mail_message.h"
#include "mail/notification_settings.h"

namespace ririzuv::mail {

struct SmtpAccount {
  std::string host;
  int port = 25;
  bool login = false;  // AUTH LOGIN, when the server offers it
  std::string account;
  std::string password;
  std::chrono::seconds timeout{10};  // to connect and for each reply
  Security security = Security::kStartTls;
};

struct MailNotifications {
  std::function<void()> connected;
  std::function<void()> transfer_start;
  std::function<void()> transfer_end;
  std::function<void()> disconnected;
};

class MailTransport {
 public:
  virtual ~MailTransport() = default;
  void set_notifications(MailNotifications n) { notify_ = std::move(n); }

  [[nodiscard]] virtual bool IsConnected() const = 0;
  // False with the reason in `error` when no session could be opened.
  [[nodiscard]] virtual bool Connect(const SmtpAccount& account, std::string* error) = 0;
  [[nodiscard]] virtual bool Send(const OutgoingMail& mail, std::string* error) = 0;
  virtual void Disconnect() = 0;

 protected:
  static void Fire(const std::function<void()>& f) {
    if (f) f();
  }
  MailNotifications notify_;
};

}  // namespace ririzuv::mail
