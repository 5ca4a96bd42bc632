#include "cli/cli_session.h"

#include <cstdlib>
#include <iostream>

#include "platform/folders.h"

namespace ririzuv::cli {
CliSession::CliSession(std::ostream& err) : ui_(err) {}
CliSession::~CliSession() = default;

std::unique_ptr<CliSession> CliSession::Create(const CliOptions& options, std::ostream& err,
                                               int* failure_code) {
  std::unique_ptr<CliSession> s(new CliSession(err));
  if (options.simulated_time) {
    // Simulated time starts at the real date, so log files are named as on a real run.
    s->manual_clock_.emplace(std::chrono::system_clock::now());
    s->clock_ = &*s->manual_clock_;
  }
  if (!options.use_virtual) {
    // Real enclosures have one controller channel: the desktop program holds the same lock for
    // as long as it runs, so the two never interleave their command sequences.
    LockAttempt attempt;
    s->channel_lock_ = InstanceGuard::AcquireWithin(kChannelLockName, RuntimeFolder(), *s->clock_,
                                                    std::chrono::seconds(2),
                                                    std::chrono::milliseconds(50), &attempt);
    if (!s->channel_lock_ && attempt.outcome == LockOutcome::kHeldElsewhere) {
      err << "ririzuvctl: the desktop program (or another ririzuvctl) is using the enclosures; "
             "close it and try again\n";
      if (failure_code) *failure_code = 1;
      return nullptr;
    }
    if (!s->channel_lock_) {
      err << "ririzuvctl: warning: cannot take the channel lock: " << attempt.error << "\n";
    }
  }
  BackendOptions backend;
  backend.use_virtual = options.use_virtual;
  backend.scenario_file = options.scenario_file;
  backend.simulated_time = options.simulated_time;
  if (const char* stats = std::getenv("RIRIZUV_EMULATOR_STATS"))
    backend.emulator_stats_file = stats;
  backend.warn = [&err](const std::string& line) { err << "ririzuvctl: " << line << "\n"; };
  if (options.trace) backend.trace = [&err](const std::string& line) { err << line << "\n"; };
  // The console monitor ends on Ctrl-C or SIGTERM even while a device stalls in a read. In
  // simulated time no read takes real time, and the run stays on one thread.
  backend.calls_off_thread = options.command == "monitor" && !options.simulated_time;
  std::string error;
  s->session_ = Session::Open(backend, *s->clock_, s->ui_, error);
  if (!s->session_) {
    err << "ririzuvctl: " << error << "\n";
    return nullptr;
  }
  return s;
}

}  // namespace ririzuv::cli
