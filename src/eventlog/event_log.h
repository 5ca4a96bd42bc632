// The event log of one program run, assembled: the device changes, the alarm events and the log
// writer over one log folder, fed with plain copies of what the monitor found (the session
// plugs it into the monitor's hooks).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"
#include "eventlog/alarm_events.h"
#include "eventlog/device_changes.h"
#include "eventlog/log_store.h"
#include "eventlog/log_writer.h"
#include "platform/clock.h"
#include "platform/instance_guard.h"

namespace ririzuv::eventlog {

// The folder a run logs into, and whether it may write there: one writer per folder, or two
// processes would each rewrite the day's file from their own copy and drop the other's lines.
struct LogFolderClaim {
  std::filesystem::path folder;
  bool may_write = false;
  std::string reason;                 // why not, when it may not
  std::optional<InstanceGuard> lock;  // held for the run (virtual sessions)
};
// A real session writes the program folder while it holds the single-instance lock; a virtual
// one writes "virtual/" below it while it holds that folder's own lock.
LogFolderClaim ClaimLogFolder(const std::filesystem::path& program_folder, bool virtual_session,
                              bool holds_instance_lock);

class EventLog {
 public:
  EventLog(Clock& clock, std::unique_ptr<LogStore> store, LogCalendar calendar, std::string title,
           uint8_t product_kind, std::atomic<uint8_t>& mail_request);

  // Timer4's hand-over, before the new list becomes current: words the changes; an enclosure
  // gone missing raises the RAID system fail event from the old list and `records`.
  void DeviceChanged(const DetectionTables& old_tables, const DetectionTables& new_tables,
                     const EnclosureStatusTable& records,
                     const std::function<void()>& process_pending_events = {});
  // After every poll.
  void LogPass(uint8_t changed_mask, const DetectionTables& current,
               const EnclosureStatusTable& records, bool first_pass);

  LogWriter& writer() { return writer_; }
  AlarmEvents& alarms() { return alarms_; }
  DeviceChanges& changes() { return changes_; }
  LogStore& store() { return *store_; }
  const std::vector<std::string>& LogLines() const { return writer_.LogLines(); }

 private:
  Clock& clock_;
  std::unique_ptr<LogStore> store_;
  DeviceChanges changes_;
  AlarmEvents alarms_;
  LogWriter writer_;
};

}  // namespace ririzuv::eventlog
