// Everything a run talks to enclosures through, composed in one place for both programs: the
// backend, the controller channel on it, flash access, and a discovery for one-shot detections.
// The caller supplies the clock and the user interface, which must outlive the session.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "device/controller_channel.h"
#include "device/flash_access.h"
#include "discovery/enclosure_discovery.h"
#include "enclosure/enclosure_status.h"
#include "form/ui_port.h"
#include "platform/clock.h"
#include "session/backend.h"

namespace ririzuv {

// The named lock that keeps two processes off the same enclosures' controllers: the desktop
// program holds it while it runs, ririzuvctl for each run that talks to real enclosures.
inline constexpr char kChannelLockName[] = "KV_GUI";
// A virtual session touches no real enclosure, so it must not keep real ones from being used;
// its own lock still keeps two virtual windows from running side by side.
inline constexpr char kVirtualLockName[] = "KV_GUI.virtual";

class Session {
 public:
  // Nothing when the backend cannot be opened; `error` says why.
  static std::unique_ptr<Session> Open(const BackendOptions& options, Clock& clock, UiPort& ui,
                                       std::string& error);

  Backend& backend() { return *backend_; }
  DriveIo& io() { return backend_->io(); }
  const VolumeTable& volumes() const { return backend_->volumes(); }
  ControllerChannel& channel() { return *channel_; }
  FlashAccess& flash() { return *flash_; }
  std::atomic<uint32_t>& progress() { return progress_; }
  std::atomic<uint8_t>& shutting_down() { return shutting_down_; }
  EnclosureDiscovery& discovery() { return *discovery_; }
  EnclosureStatusTable& records() { return records_; }

  // One detection run as the monitor would start it; the found tables.
  const DetectionTables& Detect();

 private:
  Session() = default;

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<ControllerChannel> channel_;
  std::atomic<uint32_t> progress_{0};
  std::atomic<uint8_t> shutting_down_{0};
  std::unique_ptr<FlashAccess> flash_;
  EnclosureStatusTable records_{};
  std::unique_ptr<EnclosureDiscovery> discovery_;
  DetectionTables tables_;
};

}  // namespace ririzuv
