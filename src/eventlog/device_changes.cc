/*
 * Reports which enclosures appeared or vanished between two detections by walking the old and new
 * slot lists side by side and matching identification images. Each step first lets pending events
 * run. Each finding appends a text and sets DeviceChangeFlag, and each removal also reaches the
 * removed callback.
 */
#include "eventlog/device_changes.h"

#include <algorithm>

namespace ririzuv::eventlog {
namespace {

// A slot whose drive is at or past kMaxProbedDrives gets the static empty block, so two such slots
// compare equal.
const IdentificationBlock& ImageAt(const DetectionTables& t, int position) {
  static const IdentificationBlock kNone{};
  const int drive = t.slots[position].drive();
  return drive < kMaxProbedDrives ? t.identification[drive] : kNone;
}

}  // namespace

void DetectDeviceChanges(const DetectionTables& old_tables, const DetectionTables& new_tables,
                         DeviceChanges& changes, const DeviceChangeCalls& calls) {
  const int old_count = std::clamp(old_tables.count, 0, kMaxSlots);
  const int new_count = std::clamp(new_tables.count, 0, kMaxSlots);
  // Equal counts end here, so a swap or a replacement that keeps the count is never reported.
  if (old_count == new_count) return;
  auto& lines = changes.DeviceChangeLines;
  auto found = [&](int j) {
    lines.push_back("D" + std::to_string(j + 1) + " New Device was found.");
    changes.DeviceChangeFlag = 1;
  };
  auto removed = [&](int i) {
    lines.push_back("D" + std::to_string(i + 1) + " Device was removed.");
    if (calls.removed) calls.removed(i);
    changes.DeviceChangeFlag = 1;
  };
  auto pump = [&] {
    if (calls.process_pending_events) calls.process_pending_events();
  };

  int i = 0;
  int j = 0;
  while (i < old_count && j < new_count) {
    pump();
    const IdentificationBlock& old_image = ImageAt(old_tables, i);
    if (old_image == ImageAt(new_tables, j)) {
      ++i;
      ++j;
      continue;
    }
    // Look ahead for the old enclosure in the new list. E.g. with old A,B and new A,C,B, B is
    // found at new position 2, so new position 1 gives "D2 New Device was found." and both walks
    // pass B.
    int k = j;
    while (k < new_count && ImageAt(new_tables, k) != old_image) ++k;
    if (k < new_count) {
      for (int m = j; m < k; ++m) found(m);
      j = k + 1;
    } else {
      removed(i);
    }
    ++i;
  }
  for (; j < new_count; ++j) {
    pump();
    found(j);
  }
  for (; i < old_count; ++i) {
    pump();
    removed(i);
  }
  if (changes.DeviceChangeFlag) lines.push_back("    Device had changed.");
}

}  // namespace ririzuv::eventlog
