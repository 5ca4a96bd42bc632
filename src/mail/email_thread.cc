#include "mail/email_thread.h"

#include "platform/thread_name.h"

namespace ririzuv::mail {
namespace {
// Work arrives with a wake-up; the limit only covers a request written without one.
constexpr std::chrono::seconds kSafetyNet(5);
}  // namespace

void EmailThread::Start() {
  if (thread_.joinable()) return;
  stop_ = false;
  abort_ = false;
  thread_ = std::thread([this] {
    NameCurrentThread("mail");
    while (!stop_.load()) {
      service_.WorkerStep(run_on_main_);
      service_.wake().Wait(kSafetyNet, [this] { return stop_.load() || service_.HasWork(); });
    }
  });
}

void EmailThread::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  abort_ = true;
  service_.WakeWorker();
  thread_.join();
}

}  // namespace ririzuv::mail
