/*
 * Builds the virtual drive I/O from the built-in scenario or a loaded file, and picks the hot-plug
 * watcher for either backend.
 */
#include "session/virtual_backend.h"

#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_device_watcher.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {

std::unique_ptr<virtual_enclosure::VirtualDriveIo> MakeVirtualBackend(
    const std::string& scenario_file, Clock& clock, std::string& error,
    const std::function<void(const std::string&)>& warn) {
  if (scenario_file.empty()) {
    // With no file named nothing can fail, so `error` is left untouched.
    return std::make_unique<virtual_enclosure::VirtualDriveIo>(virtual_enclosure::DefaultScenario(),
                                                               clock);
  }
  const auto loaded = virtual_enclosure::LoadScenarioFile(scenario_file);
  if (!loaded.ok()) {
    // The file name leads the message, so a failed load of "a.scn" reads "a.scn: " followed by the
    // loader's error.
    error = scenario_file + ": " + loaded.error;
    return nullptr;
  }
  if (warn) {
    // Warnings do not stop the load; without `warn` they are dropped.
    for (const std::string& w : loaded.warnings) warn(scenario_file + ": warning: " + w);
  }
  return std::make_unique<virtual_enclosure::VirtualDriveIo>(loaded.scenario, clock);
}

std::unique_ptr<DeviceWatcher> MakeDeviceWatcher(virtual_enclosure::VirtualDriveIo* virtual_io,
                                                 bool simulated_time) {
  if (virtual_io) {
    // Simulated time passes 0 ms, where the loop catches the scenario up itself; a real-time run
    // passes 250 ms.
    return std::make_unique<virtual_enclosure::VirtualDeviceWatcher>(
        *virtual_io,
        simulated_time ? std::chrono::milliseconds(0) : std::chrono::milliseconds(250));
  }
  return MakeUdevDeviceWatcher();
}

}  // namespace ririzuv
