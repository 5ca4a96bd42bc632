#include "cli/cli_session.h"

#include <iostream>

#include "device/tracing_drive_io.h"
#include "platform/empty_volume_table.h"
#include "platform/linux/linux_drive_io.h"
#include "cli/virtual_backend.h"

namespace ririzuv::cli {
CliSession::CliSession(std::ostream& err) : ui_(err) {}
CliSession::~CliSession() = default;

std::unique_ptr<CliSession> CliSession::Create(const CliOptions& options, std::ostream& err) {
  std::unique_ptr<CliSession> s(new CliSession(err));
  s->clock_ = std::make_unique<SystemClock>();
  if (options.use_virtual) {
    std::string error;
    s->backend_ = MakeVirtualBackend(options.scenario_file, *s->clock_, error);
    if (!s->backend_) {
      err << "ririzuvctl: " << error << "\n";
      return nullptr;
    }
    s->volumes_ = std::make_unique<EmptyVolumeTable>();
  } else {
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

const DetectionTables& CliSession::Detect() {
  discovery_->ListDriveLetters();
  discovery_->set_physical_drive_count(discovery_->CountPhysicalDrives());
  channel_->selection().detect_busy = 1;
  discovery_->DetectEnclosures(tables_, std::nullopt);
  channel_->selection().detect_busy = 0;
  return tables_;
}

}  // namespace ririzuv::cli
