#include "cli/cli_session.h"

#include <iostream>

#include "virtual_enclosure/virtual_backend.h"
#include "device/tracing_drive_io.h"
#include "platform/empty_volume_table.h"
#include "platform/folders.h"
#include "platform/linux/linux_drive_io.h"

namespace ririzuv::cli {
CliSession::CliSession(std::ostream& err) : ui_(err) {}
CliSession::~CliSession() = default;

std::unique_ptr<CliSession> CliSession::Create(const CliOptions& options, std::ostream& err,
                                               int* failure_code) {
  std::unique_ptr<CliSession> s(new CliSession(err));
  s->clock_ = std::make_unique<SystemClock>();
  if (options.use_virtual) {
    std::string error;
    auto virtual_io = MakeVirtualBackend(options.scenario_file, *s->clock_, error);
    s->virtual_io_ = virtual_io.get();
    s->backend_ = std::move(virtual_io);
    if (!s->backend_) {
      err << "ririzuvctl: " << error << "\n";
      return nullptr;
    }
    s->volumes_ = std::make_unique<EmptyVolumeTable>();
  } else {
    // Real enclosures have one controller channel: the desktop program holds the same lock for
    // as long as it runs, so the two never interleave their command sequences.
    LockAttempt attempt;
    s->channel_lock_ =
        InstanceGuard::AcquireWithin("KV_GUI", RuntimeFolder(), *s->clock_, std::chrono::seconds(2),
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
    s->backend_ = std::make_unique<LinuxDriveIo>();
    s->volumes_ = MakeLinuxVolumeTable();
  }
  s->io_ = s->backend_.get();
  if (options.trace) {
    s->tracing_ = std::make_unique<TracingDriveIo>(
        *s->backend_, [&err](const std::string& line) { err << line << "\n"; });
    s->io_ = s->tracing_.get();
  }
  s->channel_ = std::make_unique<ControllerChannel>(*s->io_, *s->clock_, s->ui_);
  s->flash_ = std::make_unique<SpiFlash>(*s->channel_, s->progress_);
  s->discovery_ = std::make_unique<EnclosureDiscovery>(*s->channel_, *s->flash_, *s->volumes_,
                                                       s->records_, s->shutting_down_);
  return s;
}

std::unique_ptr<DeviceWatcher> CliSession::MakeWatcher() { return MakeDeviceWatcher(virtual_io_); }

const DetectionTables& CliSession::Detect() {
  discovery_->ListDriveLetters();
  discovery_->set_physical_drive_count(discovery_->CountPhysicalDrives());
  channel_->selection().detect_busy = 1;
  discovery_->DetectEnclosures(tables_, std::nullopt);
  channel_->selection().detect_busy = 0;
  return tables_;
}

}  // namespace ririzuv::cli
