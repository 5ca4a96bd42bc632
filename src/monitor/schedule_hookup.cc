/*
 * Gives the backup schedule setting references to the monitor's flags and small closures over the
 * monitor and the channel, and connects the schedule's query and display to the monitor's hooks.
 * The closures hold the monitor, its flags, the channel and the schedule by reference, so all of
 * these must outlive the returned links and the hooks.
 */
#include "monitor/schedule_hookup.h"

#include <memory>

namespace ririzuv {

ScheduleLinks ScheduleLinksOf(Monitor& m, ControllerChannel& channel) {
  MonitorFlags& f = m.flags;
  // Maps the displayed index to its slot's drive, or gives -1 when that index is at or past the
  // detected count, for example when nothing has been detected.
  auto shown_drive = [&m]() -> int {
    const int shown = m.displayed_index();
    return shown < m.current().count ? m.current().slots[shown].drive() : -1;
  };
  return ScheduleLinks{
      .WorkRequest = f.WorkRequest,
      .DeviceChangeCounter = f.DeviceChangeCounter,
      .DetectBusy = f.DetectBusy,
      .PollBusy = f.PollBusy,
      .MaintenanceBusy = f.MaintenanceBusy,
      .ShuttingDown = f.ShuttingDown,
      .FirstPass = f.FirstPass,
      .UpgradeLock = f.UpgradeLock,
      .wake_worker = [&f] { f.wake.Notify(); },
      .shown_record = [&m, shown_drive]() -> const EnclosureStatus* {
        const int drive = shown_drive();
        return drive < 0 ? nullptr : &m.records()[drive];
      },
      .enclosure_count = [&m] { return m.current().count; },
      .select_shown_drive =
          [&channel, shown_drive] {
            const int drive = shown_drive();
            if (drive >= 0) channel.selection().current_drive = drive;
            return drive;
          },
      // Discovery rewrites the periods on its worker while a detection runs; until it has
      // ended, the periods of the last finished run stand.
      .periods =
          [&m, last = std::make_shared<SchedulePeriods>()] {
            if (!m.flags.DetectInProgress.load()) *last = m.discovery().periods();
            return *last;
          },
      .device_switching = nullptr,
  };
}

void HookUpBackupSchedule(Monitor& m, BackupSchedule& schedule) {
  m.hooks.send_schedule_query = [&schedule] { schedule.SendScheduleQuery(); };
  m.hooks.refresh_schedule_status = [&schedule] { schedule.ShowBackupSchedule(); };
}

}  // namespace ririzuv
