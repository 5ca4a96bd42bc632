/*
 * Default pause in slices of at most 10 ms, handling events before each slice: 25 ms sleeps 10,
 * 10, then 5.
 */
#include "form/ui_port.h"

#include <algorithm>

#include "platform/clock.h"

namespace ririzuv {

void UiPort::PauseHandlingEvents(Clock& clock, uint32_t ms) {
  constexpr uint32_t kSliceMs = 10;
  for (uint32_t waited = 0; waited < ms; waited += kSliceMs) {
    ProcessPendingEvents();
    clock.SleepMs(std::min(kSliceMs, ms - waited));
  }
}

}  // namespace ririzuv
