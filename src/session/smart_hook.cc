#include "session/smart_hook.h"

#include "form/control_names.h"

namespace ririzuv {

void ConnectSmartFetch(Monitor& monitor, const FormView& view, SmartFetcher& fetcher,
                       std::function<void()> data_arrived) {
  monitor.hooks.smart_fetch = [&monitor, &view, &fetcher,
                               data_arrived = std::move(data_arrived)](uint8_t feature) {
    const DetectionTables& tables = monitor.current();
    if (tables.count == 0 ||
        (!view.IsChecked(control::DeviceCheck(0)) && !view.IsChecked(control::DeviceCheck(1)))) {
      return;
    }
    const std::vector<SmartFetchTarget> targets = SmartFetchTargets(
        tables, [&monitor](int drive) { return monitor.records()[drive].member_flags(); });
    const SmartPassResult result = fetcher.RunPass(feature, targets);
    if (feature == kSmartReadThresholds) {
      monitor.flags.SmartThresholdsRead = result.ok ? 1 : 0;
    } else if (view.CurrentPage() == kPageSmart && data_arrived) {
      data_arrived();
    }
  };
}

}  // namespace ririzuv
