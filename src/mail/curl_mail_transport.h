// MailTransport over libcurl's SMTP: one easy handle per session, so the connection opened by
// Connect carries the message and QUIT goes out when the handle is cleaned up.
#pragma once

#include <atomic>
#include <memory>

#include "mail/mail_transport.h"
#include "platform/clock.h"

namespace ririzuv::mail {

class CurlMailTransport final : public MailTransport {
 public:
  // `abort` (optional) ends a running exchange at the next progress check, so closing the
  // program never waits for a slow server.
  // `ca_file` names the certificates to trust instead of the system's (empty: the system's).
  explicit CurlMailTransport(Clock& clock, const std::atomic<bool>* abort = nullptr,
                             std::string ca_file = {});
  ~CurlMailTransport() override;

  bool IsConnected() const override { return handle_ != nullptr; }
  bool Connect(const SmtpAccount& account, std::string* error) override;
  bool Send(const OutgoingMail& mail, std::string* error) override;
  void Disconnect() override;

  struct Session;  // the curl handle and what its callbacks collect

 private:
  Clock& clock_;
  const std::atomic<bool>* abort_;
  std::string ca_file_;
  std::unique_ptr<Session> session_;
  void* handle_ = nullptr;
  unsigned sequence_ = 0;
};

}  // namespace ririzuv::mail
