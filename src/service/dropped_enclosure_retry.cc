/*
 * Records when each listed slot is found unticked, and ticks it again once kRetryAfter has passed,
 * dropping it from the record until it is unticked anew.
 */
#include "service/dropped_enclosure_retry.h"

#include <algorithm>

#include "monitor/monitor.h"

namespace ririzuv {

std::vector<int> DroppedEnclosureRetry::NoteDropped() {
  std::vector<int> now_dropped;
  for (int i = 0; i < std::min(monitor_.current().count, kMaxShownDevices); ++i) {
    // A slot already recorded keeps its first time, so each drop is reported once, not on every
    // pass.
    if (view_.IsChecked(Monitor::DeviceCheckBox(i)) || dropped_.count(i)) continue;
    dropped_[i] = clock_.SinceStart();
    now_dropped.push_back(i);
  }
  return now_dropped;
}

std::vector<int> DroppedEnclosureRetry::RetryDue() {
  std::vector<int> retried;
  for (auto it = dropped_.begin(); it != dropped_.end();) {
    // A slot dropped at 10 s is ticked again on the first call at or after 70 s, if the list still
    // reaches it.
    if (clock_.SinceStart() - it->second >= kRetryAfter && it->first < monitor_.current().count) {
      view_.SetChecked(Monitor::DeviceCheckBox(it->first), true);
      retried.push_back(it->first);
      it = dropped_.erase(it);
    } else {
      ++it;
    }
  }
  return retried;
}

}  // namespace ririzuv
