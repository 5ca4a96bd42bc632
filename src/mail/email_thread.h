// TEmailThread: sleeps until the mail service has work (a request or a test mail), then lets it
// serve it. Stop() asks a running exchange to end and joins the thread, so closing never waits
// out a slow server.
#pragma once

#include <atomic>
#include <thread>

#include "mail/mail_service.h"

namespace ririzuv::mail {

class EmailThread {
 public:
  // `abort` is the flag the transport checks during an exchange.
  EmailThread(MailService& service, RunOnMainThread run_on_main, std::atomic<bool>& abort)
      : service_(service), run_on_main_(std::move(run_on_main)), abort_(abort) {}
  ~EmailThread() { Stop(); }

  void Start();
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  MailService& service_;
  RunOnMainThread run_on_main_;
  std::atomic<bool>& abort_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ririzuv::mail
