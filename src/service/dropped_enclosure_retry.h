// A headless monitor's way with an enclosure that stops answering. The monitor unticks it, so
// its polls stop costing a time-out each; a window leaves it to the person to tick it again,
// but without a window nobody would, so it is ticked again after a while: a controller that was
// reset or re-plugged comes back without a restart, and one that is still gone drops again.
#pragma once

#include <chrono>
#include <map>
#include <vector>

#include "form/form_view.h"
#include "platform/clock.h"

namespace ririzuv {

class Monitor;

class DroppedEnclosureRetry {
 public:
  static constexpr std::chrono::seconds kRetryAfter{60};

  DroppedEnclosureRetry(const Monitor& monitor, FormView& view, Clock& clock)
      : monitor_(monitor), view_(view), clock_(clock) {}

  // After a log pass: the listed enclosures the monitor has just unticked, in slot order.
  std::vector<int> NoteDropped();
  // When the loop is idle: the enclosures ticked again now that their wait is over.
  std::vector<int> RetryDue();
  // A new detection numbers the enclosures afresh: what was dropped is forgotten.
  void Forget() { dropped_.clear(); }

 private:
  const Monitor& monitor_;
  FormView& view_;
  Clock& clock_;
  std::map<int, std::chrono::nanoseconds> dropped_;  // slot -> when it was dropped
};

}  // namespace ririzuv
