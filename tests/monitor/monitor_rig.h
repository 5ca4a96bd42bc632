// A Monitor wired to the virtual enclosure, a recording UI and a recording form view, all on
// one manual clock, for the monitoring-loop tests.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/controller_channel.h"
#include "device/flash_access.h"
#include "monitor/monitor.h"
#include "platform/clock.h"
#include "platform/volume_table.h"
#include "support/drive_test_doubles.h"
#include "support/recording_form_view.h"
#include "support/recording_ui.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::testing {

inline constexpr char kProductTitle[] = "RIRI ZUV v0.50.11-4c_Backup";

struct MonitorRig {
  explicit MonitorRig(
      const virtual_enclosure::Scenario& scenario = virtual_enclosure::DefaultScenario())
      : io(scenario, clock),
        hooked(io),
        channel(hooked, clock, ui),
        flash(channel, progress),
        monitor(channel, flash, volumes, view, kProductTitle) {
    volumes.volumes = {
        Volume{.name = "sda1", .disk_number = 0}, Volume{.name = "sdb1", .disk_number = 1},
        Volume{.name = "sdb2", .disk_number = 1}, Volume{.name = "sdc1", .disk_number = 2}};
  }

  // Start-up, the first detection run synchronously, and its adoption by Timer4.
  void StartAndAdopt() {
    monitor.Start();
    monitor.DetectThreadStep();
    monitor.Timer4Timer();
  }
  // A device change, its quiet period, the detection and its adoption. Whether a detection ran.
  bool Redetect() {
    monitor.OnDeviceChange();
    Timer4(11);
    const bool detected = monitor.DetectThreadStep();
    monitor.Timer4Timer();
    return detected;
  }
  // Runs Timer4 `n` times (500 ms each).
  void Timer4(int n) {
    for (int i = 0; i < n; ++i) monitor.Timer4Timer();
  }

  // Opcodes executed by the controller of `drive` since the previous call for that drive.
  std::vector<uint8_t> NewOpcodes(unsigned drive) {
    const std::optional<virtual_enclosure::ControllerLog> log = io.Log(drive);
    std::vector<uint8_t> ops;
    for (size_t i = seen_[drive]; i < log->commands.size(); ++i) {
      ops.push_back(log->commands[i].opcode);
    }
    seen_[drive] = log->commands.size();
    return ops;
  }
  uint32_t FramesIgnored(unsigned drive) { return io.Log(drive)->frames_ignored; }

  ManualClock clock;
  RecordingUi ui;
  FakeVolumes volumes;
  RecordingFormView view;
  std::atomic<uint32_t> progress{0};
  virtual_enclosure::VirtualDriveIo io;
  HookedIo hooked;
  ControllerChannel channel;
  FlashAccess flash;
  Monitor monitor;

 private:
  std::array<size_t, virtual_enclosure::kVirtualDriveCount> seen_{};
};

}  // namespace ririzuv::testing
