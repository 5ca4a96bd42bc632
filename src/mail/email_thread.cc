#include "mail/email_thread.h"

namespace ririzuv::mail {

void EmailThread::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  abort_ = false;
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      service_.WorkerStep(run_on_main_);
      clock_.SleepMs(200);
    }
  });
}

void EmailThread::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  abort_ = true;
  thread_.join();
}

}  // namespace ririzuv::mail
