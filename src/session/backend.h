// The drive backend of a run, chosen once: the host's SCSI devices, or the virtual enclosure
// (built in or from a scenario file). It hands out the drive I/O (traced when asked), the volume
// table and the hot-plug watcher; nothing above it knows which one runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/device_watcher.h"
#include "platform/drive_io.h"
#include "platform/volume_table.h"

namespace ririzuv {

namespace virtual_enclosure {
class VirtualDriveIo;
}
class OffThreadDriveIo;

struct BackendOptions {
  bool use_virtual = false;
  std::string scenario_file;  // empty: the built-in virtual set-up
  // When set, every transport command is reported through it ("READ10 <lba> <count> ok").
  std::function<void(const std::string&)> trace;
  // When set, hears a scenario's warnings (it loads, but will not look as written).
  std::function<void(const std::string&)> warn;
  // When set (virtual runs), the emulator's CPU seconds are written there when the backend closes.
  std::string emulator_stats_file;
  // The run lives on a manual clock that its loop moves: the virtual bus announces attach and
  // detach events only when the loop catches the scenario up, never from a thread of its own.
  bool simulated_time = false;
  // Drive calls run on a helper thread (see OffThreadDriveIo), so a device that stalls freezes
  // no one and a closing program need not wait for it.
  bool calls_off_thread = false;
  // With calls off the thread: run by a caller about every 10 ms while its call lasts (the
  // window: its event processing). Empty: callers just wait.
  std::function<void()> call_pump;
};

class Backend {
 public:
  // Nothing when the scenario cannot be loaded; `error` says which file, line and why.
  static std::unique_ptr<Backend> Open(const BackendOptions& options, Clock& clock,
                                       std::string& error);
  ~Backend();

  DriveIo& io() { return *io_; }
  // The untraced drives, for checks that should not show in a trace.
  DriveIo& raw_io() { return *untraced_; }
  const VolumeTable& volumes() const { return *volumes_; }
  bool is_virtual() const { return virtual_io_ != nullptr; }
  virtual_enclosure::VirtualDriveIo* virtual_io() { return virtual_io_; }
  // USB arrivals and removals of this backend.
  std::unique_ptr<DeviceWatcher> MakeWatcher();

  // The program is closing: a wait for a drive call ends now, failed, and no new call reaches
  // the drives (with calls off the thread; otherwise nothing to do). Any thread.
  void GiveUpDriveCalls();
  // A drive call is still inside the backend (a device stalled after GiveUpDriveCalls): what it
  // uses, this backend and the clock, must stay until the process ends.
  [[nodiscard]] bool DriveCallInFlight() const;

 private:
  Backend() = default;

  // Shared with the off-thread helper, which may still be in a call when the backend goes.
  std::shared_ptr<DriveIo> drives_;
  virtual_enclosure::VirtualDriveIo* virtual_io_ = nullptr;
  std::unique_ptr<OffThreadDriveIo> off_thread_;
  DriveIo* untraced_ = nullptr;
  std::unique_ptr<DriveIo> tracing_;
  DriveIo* io_ = nullptr;
  std::unique_ptr<VolumeTable> volumes_;
  std::string emulator_stats_file_;
  bool simulated_time_ = false;
};

}  // namespace ririzuv
