// Plugs the SMART fetch into the monitoring loop: the monitor's SMART requests (thresholds 0xD1,
// data 0xD0) become fetch passes over the listed enclosures into the program's SMART buffers.
#pragma once

#include <functional>

#include "form/form_view.h"
#include "monitor/monitor.h"
#include "smart/smart_fetch.h"

namespace ririzuv {

// Who hears of a finished data pass.
struct SmartDataListeners {
  std::function<void()> refresh_page;  // only while the SMART page is showing
  std::function<void()> pass_done;     // after every data pass
};

// Sets monitor.hooks.smart_fetch. A pass is skipped while no enclosure is listed or both device
// boxes are cleared; a threshold pass tells the monitor whether the thresholds are in (so they
// are asked for again until they are). `fetcher`, `view` and what the listeners reach must
// outlive the monitor's use of the hook.
void ConnectSmartFetch(Monitor& monitor, const FormView& view, SmartFetcher& fetcher,
                       SmartDataListeners listeners);

}  // namespace ririzuv
