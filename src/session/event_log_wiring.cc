/*
 * Installs two monitor hooks that hand the event log what it needs: the old and new tables on a
 * device change, and the changed mask, current tables, records and first-pass flag on each log
 * pass.
 */
#include "session/event_log_wiring.h"

namespace ririzuv {

void AttachEventLog(Monitor& monitor, eventlog::EventLog& log,
                    std::function<void()> process_pending_events) {
  // The monitor and log are captured by reference and must outlive both hooks.
  monitor.hooks.detect_device_changes = [&monitor, &log, pump = std::move(process_pending_events)](
                                            const DetectionTables& old_tables,
                                            const DetectionTables& new_tables) {
    log.DeviceChanged(old_tables, new_tables, monitor.records(), pump);
  };
  monitor.hooks.log_pass = [&monitor, &log](uint8_t changed_mask) {
    log.LogPass(changed_mask, monitor.current(), monitor.records(),
                monitor.flags.FirstPass.load() != 0);
  };
}

}  // namespace ririzuv
