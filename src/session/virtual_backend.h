// The virtual enclosure as a drive backend: the built-in set-up, or a scenario file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/device_watcher.h"
#include "platform/drive_io.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv {

// Nothing, with `error` saying which line and why, when the scenario cannot be loaded.
// `warn`, when set, hears what loads but will not look as written.
std::unique_ptr<virtual_enclosure::VirtualDriveIo> MakeVirtualBackend(
    const std::string& scenario_file, Clock& clock, std::string& error,
    const std::function<void(const std::string&)>& warn = nullptr);

// Hot-plug for either backend: the virtual set-up's attach and detach events, or udev. With
// `simulated_time` the virtual bus has no thread: the loop catches the scenario up itself.
std::unique_ptr<DeviceWatcher> MakeDeviceWatcher(virtual_enclosure::VirtualDriveIo* virtual_io,
                                                 bool simulated_time = false);

}  // namespace ririzuv
