// Plugs the SMART fetch into the monitoring loop: the monitor's SMART requests (thresholds 0xD1,
// data 0xD0) become fetch passes over the listed enclosures into the program's SMART buffers.
#pragma once

#include <functional>

#include "form/form_view.h"
#include "monitor/monitor.h"
#include "smart/smart_fetch.h"

namespace ririzuv {

// Sets monitor.hooks.smart_fetch. A pass is skipped while no enclosure is listed or both device
// boxes are cleared; a threshold pass tells the monitor whether the thresholds are in (so they
// are asked for again until they are); after a data pass `data_arrived` runs when the SMART page
// is showing. `fetcher`, `view` and `data_arrived`'s targets must outlive the monitor's use.
void ConnectSmartFetch(Monitor& monitor, const FormView& view, SmartFetcher& fetcher,
                       std::function<void()> data_arrived);

}  // namespace ririzuv
