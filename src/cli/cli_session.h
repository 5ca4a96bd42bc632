// Everything one ririzuvctl run talks through: the console UI, the system clock, the channel
// lock on real enclosures, and the session (backend, channel, flash access, discovery).
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/console_ui.h"
#include "platform/clock.h"
#include "platform/instance_guard.h"
#include "session/session.h"

namespace ririzuv::cli {

class CliSession {
 public:
  // Builds the backend; on failure (e.g. a scenario that does not parse) returns nothing and
  // writes why to `err`.
  // `failure_code` receives the exit code to end with: 2 for a bad scenario, 1 when the
  // enclosures are in use by another process.
  static std::unique_ptr<CliSession> Create(const CliOptions& options, std::ostream& err,
                                            int* failure_code = nullptr);
  ~CliSession();

  Clock& clock() { return *clock_; }
  // The run's manual clock under --simulated-time; nothing otherwise.
  ManualClock* manual_clock() { return manual_clock_ ? &*manual_clock_ : nullptr; }
  // The emulation behind a virtual run; nothing on real enclosures.
  virtual_enclosure::VirtualDriveIo* virtual_io() { return session_->backend().virtual_io(); }
  ConsoleUi& ui() { return ui_; }
  DriveIo& io() { return session_->io(); }
  ControllerChannel& channel() { return session_->channel(); }
  FlashAccess& flash() { return session_->flash(); }
  EnclosureDiscovery& discovery() { return session_->discovery(); }
  EnclosureStatusTable& records() { return session_->records(); }
  std::atomic<uint32_t>& progress() { return session_->progress(); }
  std::atomic<uint8_t>& shutting_down() { return session_->shutting_down(); }
  const VolumeTable& volumes() const { return session_->volumes(); }
  // Holds the lock the desktop program holds for its whole run (real enclosures only).
  bool holds_channel_lock() const { return channel_lock_.has_value(); }

  // USB arrivals and removals of this session's backend.
  std::unique_ptr<DeviceWatcher> MakeWatcher() { return session_->backend().MakeWatcher(); }

  // Ends the wait for a drive call now, failed, and keeps new ones from the drives (a monitor
  // that was told to stop; only with calls off the thread). Any thread.
  void GiveUpDriveCalls() { session_->backend().GiveUpDriveCalls(); }
  // A drive call is still stalled in the backend: the session and its clock must stay until
  // the process ends.
  [[nodiscard]] bool DriveCallStalled() const { return session_->backend().DriveCallInFlight(); }

  // One detection run as the monitor would start it; the found tables.
  const DetectionTables& Detect() { return session_->Detect(); }

 private:
  explicit CliSession(std::ostream& err);

  SystemClock system_clock_;
  std::optional<ManualClock> manual_clock_;
  Clock* clock_ = &system_clock_;
  std::optional<InstanceGuard> channel_lock_;
  ConsoleUi ui_;
  std::unique_ptr<Session> session_;
};

}  // namespace ririzuv::cli
