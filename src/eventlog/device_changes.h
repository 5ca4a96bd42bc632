// Which enclosures came and went between two detections, worded for the log: "D1 New Device was
// found." and "D2 Device was removed.", then "    Device had changed.". An enclosure is the same
// one when its identification image is equal byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enclosure/enclosure_slot.h"

namespace ririzuv::eventlog {

// Filled by DetectDeviceChanges, emptied by the log pass once written.
struct DeviceChanges {
  std::vector<std::string> DeviceChangeLines;
  uint8_t DeviceChangeFlag = 0;
};

struct DeviceChangeCalls {
  // An enclosure of the old list (by its old position) is missing: the RAID system fail event.
  std::function<void(int old_index)> removed;
  // Lets the window handle events between steps of the walk.
  std::function<void()> process_pending_events;
};

// Compares the old list with the new one and appends the texts to `changes`. Nothing is
// reported when both lists have the same count. "Found" positions count in the new list,
// "removed" positions in the old one.
void DetectDeviceChanges(const DetectionTables& old_tables, const DetectionTables& new_tables,
                         DeviceChanges& changes, const DeviceChangeCalls& calls = {});

}  // namespace ririzuv::eventlog
