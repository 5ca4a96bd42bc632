/*
 * Builds the run's drive stack in layers: the virtual or host drives at the bottom, an optional
 * off-thread helper over them, and an optional tracer on top, with io() giving the top layer and
 * raw_io() the layer under the tracer.
 */
#include "session/backend.h"

#include <fstream>

#include "device/off_thread_drive_io.h"
#include "device/tracing_drive_io.h"
#include "platform/empty_volume_table.h"
#include "platform/linux/linux_drive_io.h"
#include "session/virtual_backend.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {

// Only a virtual run with a stats file named writes one line, the emulator's CPU time in seconds,
// such as "1.5".
Backend::~Backend() {
  if (virtual_io_ == nullptr || emulator_stats_file_.empty()) return;
  std::ofstream(emulator_stats_file_)
      << std::chrono::duration<double>(virtual_io_->CpuSpent()).count() << "\n";
}

std::unique_ptr<Backend> Backend::Open(const BackendOptions& options, Clock& clock,
                                       std::string& error) {
  std::unique_ptr<Backend> b(new Backend());
  if (options.use_virtual) {
    auto virtual_io = MakeVirtualBackend(options.scenario_file, clock, error, options.warn);
    // The error text is already set by MakeVirtualBackend.
    if (!virtual_io) return nullptr;
    b->virtual_io_ = virtual_io.get();
    b->drives_ = std::move(virtual_io);
    // The virtual drives carry no file systems.
    b->volumes_ = std::make_unique<EmptyVolumeTable>();
  } else {
    b->drives_ = std::make_unique<LinuxDriveIo>();
    b->volumes_ = MakeLinuxVolumeTable();
  }
  b->untraced_ = b->drives_.get();
  if (options.calls_off_thread) {
    // The helper gets the shared drives_, so they stay alive while it is still inside a call after
    // the backend is gone.
    b->off_thread_ = std::make_unique<OffThreadDriveIo>(b->drives_, options.call_pump);
    b->untraced_ = b->off_thread_.get();
  }
  b->io_ = b->untraced_;
  b->emulator_stats_file_ = options.emulator_stats_file;
  b->simulated_time_ = options.simulated_time;
  if (options.trace) {
    // Outside the helper: traced on the caller's thread, and a given-up call as failed.
    b->tracing_ = std::make_unique<TracingDriveIo>(*b->untraced_, options.trace);
    b->io_ = b->tracing_.get();
  }
  return b;
}

std::unique_ptr<DeviceWatcher> Backend::MakeWatcher() {
  return MakeDeviceWatcher(virtual_io_, simulated_time_);
}

void Backend::GiveUpDriveCalls() {
  if (off_thread_) off_thread_->GiveUp();
}

// False when calls run on the caller's thread, since there is no helper.
bool Backend::DriveCallInFlight() const { return off_thread_ && off_thread_->CallInFlight(); }

}  // namespace ririzuv
