/*
 * Copies each listed slot's identification image, drive status record and hybrid flag into a
 * vector indexed by slot position.
 */
#include "eventlog/enclosure_snapshot.h"

#include <algorithm>

namespace ririzuv::eventlog {

std::vector<EnclosureSnapshot> SnapshotOf(const DetectionTables& tables,
                                          const EnclosureStatusTable& records) {
  const int count = std::clamp(tables.count, 0, kMaxSlots);
  std::vector<EnclosureSnapshot> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int drive = tables.slots[i].drive();
    // An out-of-range drive leaves a default entry, keeping later indices aligned with slots.
    if (drive >= kMaxProbedDrives) continue;
    out[i].identification = tables.identification[drive];
    out[i].record = records[drive];
    out[i].hybrid = tables.slots[i].hybrid;
  }
  return out;
}

}  // namespace ririzuv::eventlog
