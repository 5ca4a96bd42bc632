// Connects the backup schedule setting to the monitoring loop: the loop's flags and shown
// enclosure for the setting, and the loop's schedule hooks for the worker and the poll.
#pragma once

#include "device/controller_channel.h"
#include "maintenance/backup_schedule.h"
#include "monitor/monitor.h"

namespace ririzuv {

// The setting's view of `monitor`; `channel` is the one the monitor talks through.
ScheduleLinks ScheduleLinksOf(Monitor& monitor, ControllerChannel& channel);

// Request bit 1 sends the pending choice; every poll while the Schedule page shows refreshes it.
void HookUpBackupSchedule(Monitor& monitor, BackupSchedule& schedule);

}  // namespace ririzuv
