// The plain facts the event texts and the log read about one listed enclosure: its
// identification image and its status record, copied out of the monitor's tables so this
// subsystem never needs the monitor itself.
#pragma once

#include <vector>

#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"

namespace ririzuv::eventlog {

struct EnclosureSnapshot {
  IdentificationBlock identification{};
  EnclosureStatus record{};
  bool hybrid = false;
};

// The listed enclosures in slot order (at most kMaxSlots), each with the record of its drive.
std::vector<EnclosureSnapshot> SnapshotOf(const DetectionTables& tables,
                                          const EnclosureStatusTable& records);

}  // namespace ririzuv::eventlog
