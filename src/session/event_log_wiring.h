// Plugs a run's event log into its monitor: the detection hand-over words device changes, and
// every poll ends with a log pass over copies of the current list and records.
#pragma once

#include <functional>

#include "eventlog/event_log.h"
#include "monitor/monitor.h"

namespace ririzuv {

// `process_pending_events` lets the window breathe during the device-change walk.
void AttachEventLog(Monitor& monitor, eventlog::EventLog& log,
                    std::function<void()> process_pending_events = {});

}  // namespace ririzuv
