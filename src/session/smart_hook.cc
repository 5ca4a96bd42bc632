/*
 * Installs the monitor's SMART hook: a feature code becomes one fetch pass over targets built from
 * the current tables and each drive's member flags.
 */
#include "session/smart_hook.h"

#include "form/control_names.h"

namespace ririzuv {

void ConnectSmartFetch(Monitor& monitor, const FormView& view, SmartFetcher& fetcher,
                       SmartDataListeners listeners) {
  monitor.hooks.smart_fetch = [&monitor, &view, &fetcher,
                               listeners = std::move(listeners)](uint8_t feature) {
    const DetectionTables& tables = monitor.current();
    // Only device boxes 0 and 1 are checked.
    if (tables.count == 0 ||
        (!view.IsChecked(control::DeviceCheck(0)) && !view.IsChecked(control::DeviceCheck(1)))) {
      return;
    }
    const std::vector<SmartFetchTarget> targets = SmartFetchTargets(
        tables, [&monitor](int drive) { return monitor.records()[drive].member_flags(); });
    const SmartPassResult result = fetcher.RunPass(feature, targets);
    // A threshold pass only records success, so the monitor asks again after a failure; listeners
    // hear nothing.
    if (feature == kSmartReadThresholds) {
      monitor.flags.SmartThresholdsRead = result.ok ? 1 : 0;
      return;
    }
    if (view.CurrentPage() == kPageSmart && listeners.refresh_page) listeners.refresh_page();
    if (listeners.pass_done) listeners.pass_done();
  };
}

}  // namespace ririzuv
