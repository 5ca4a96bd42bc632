// Everything one ririzuvctl run talks through: the drive backend (SG_IO or the virtual
// enclosure, optionally traced), the console UI, the controller channel, flash access and
// discovery, wired once.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/console_ui.h"
#include "device/controller_channel.h"
#include "device/enclosure_discovery.h"
#include "firmware/spi_flash.h"
#include "monitor/enclosure_status.h"
#include "platform/clock.h"
#include "platform/device_watcher.h"
#include "platform/drive_io.h"
#include "platform/instance_guard.h"
#include "platform/volume_table.h"
#include "virtual_enclosure/virtual_drive_io.h"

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
  ConsoleUi& ui() { return ui_; }
  DriveIo& io() { return *io_; }
  ControllerChannel& channel() { return *channel_; }
  SpiFlash& flash() { return *flash_; }
  EnclosureDiscovery& discovery() { return *discovery_; }
  EnclosureStatusTable& records() { return records_; }
  std::atomic<uint32_t>& progress() { return progress_; }
  std::atomic<uint8_t>& shutting_down() { return shutting_down_; }
  const VolumeTable& volumes() const { return *volumes_; }

  // USB arrivals and removals of this session's backend.
  std::unique_ptr<DeviceWatcher> MakeWatcher();

  // One detection run as the monitor would start it; the found tables.
  const DetectionTables& Detect();

 private:
  CliSession(std::ostream& err);

  std::unique_ptr<Clock> clock_;
  std::optional<InstanceGuard> channel_lock_;
  ConsoleUi ui_;
  std::unique_ptr<DriveIo> backend_;
  virtual_enclosure::VirtualDriveIo* virtual_io_ = nullptr;
  std::unique_ptr<DriveIo> tracing_;
  DriveIo* io_ = nullptr;
  std::unique_ptr<VolumeTable> volumes_;
  std::unique_ptr<ControllerChannel> channel_;
  std::atomic<uint32_t> progress_{0};
  std::atomic<uint8_t> shutting_down_{0};
  std::unique_ptr<SpiFlash> flash_;
  EnclosureStatusTable records_{};
  std::unique_ptr<EnclosureDiscovery> discovery_;
  DetectionTables tables_;
};

}  // namespace ririzuv::cli
