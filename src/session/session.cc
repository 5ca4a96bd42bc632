/*
 * Opens the backend, then builds the channel on its drive I/O, flash access on the channel, and
 * discovery on both plus the session's records and shutdown flag.
 */
#include "session/session.h"

namespace ririzuv {

std::unique_ptr<Session> Session::Open(const BackendOptions& options, Clock& clock, UiPort& ui,
                                       std::string& error) {
  std::unique_ptr<Session> s(new Session());
  s->backend_ = Backend::Open(options, clock, error);
  // The half-built session is dropped; `error` comes from Backend::Open.
  if (!s->backend_) return nullptr;
  s->channel_ = std::make_unique<ControllerChannel>(s->backend_->io(), clock, ui);
  s->flash_ = std::make_unique<FlashAccess>(*s->channel_, s->progress_);
  s->discovery_ = std::make_unique<EnclosureDiscovery>(*s->channel_, *s->flash_, s->volumes(),
                                                       s->records_, s->shutting_down_);
  return s;
}

const DetectionTables& Session::Detect() {
  // Drive letters and the physical count are set before detection runs.
  discovery_->ListDriveLetters();
  discovery_->set_physical_drive_count(discovery_->CountPhysicalDrives());
  discovery_->DetectEnclosures(tables_, std::nullopt);
  return tables_;
}

}  // namespace ririzuv
