// TEmailThread: wakes every 200 ms and lets the mail service serve its requests. Stop() asks a
// running exchange to end and joins the thread, so closing never waits out a slow server.
#pragma once

#include <atomic>
#include <thread>

#include "mail/mail_service.h"

namespace ririzuv::mail {

class EmailThread {
 public:
  // `abort` is the flag the transport checks during an exchange.
  EmailThread(MailService& service, RunOnMainThread run_on_main, Clock& clock,
              std::atomic<bool>& abort)
      : service_(service), run_on_main_(std::move(run_on_main)), clock_(clock), abort_(abort) {}
  ~EmailThread() { Stop(); }

  void Start();
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  MailService& service_;
  RunOnMainThread run_on_main_;
  Clock& clock_;
  std::atomic<bool>& abort_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ririzuv::mail
