/*
 * Wires one run's event log. ClaimLogFolder settles where the run may write, and EventLog owns the
 * store and feeds plain snapshots to the alarms and the writer. DeviceChanged must come before the
 * next LogPass, because it fills the shared changes_ that the writer turns into stamped lines on
 * that pass.
 */
#include "eventlog/event_log.h"

#include "eventlog/enclosure_snapshot.h"

namespace ririzuv::eventlog {

LogFolderClaim ClaimLogFolder(const std::filesystem::path& program_folder, bool virtual_session,
                              bool holds_instance_lock) {
  LogFolderClaim claim;
  claim.folder = LogFolder(program_folder, virtual_session);
  // A real session takes no lock of its own: its right to write is the instance lock the caller
  // reports.
  if (!virtual_session) {
    claim.may_write = holds_instance_lock;
    if (!claim.may_write) {
      claim.reason = "Event log not written: another process holds the enclosures";
    }
    return claim;
  }
  LockAttempt attempt;
  // The guard stays in the returned claim, so the folder stays locked for as long as the caller
  // keeps the claim.
  claim.lock = InstanceGuard::TryAcquire("log", claim.folder, &attempt);
  claim.may_write = claim.lock.has_value();
  if (!claim.may_write) {
    claim.reason =
        attempt.outcome == LockOutcome::kHeldElsewhere
            ? "Event log not written: another process keeps the log in " + claim.folder.string()
            : "Event log not written: " + attempt.error;
  }
  return claim;
}

// Members are built in declaration order, so store_, changes_ and alarms_ exist before writer_
// takes references to them.
EventLog::EventLog(Clock& clock, std::unique_ptr<LogStore> store, LogCalendar calendar,
                   std::string title, uint8_t product_kind, std::atomic<uint8_t>& mail_request)
    : clock_(clock),
      store_(std::move(store)),
      alarms_(product_kind, mail_request),
      writer_(*store_, std::move(calendar), std::move(title), changes_, alarms_) {}

void EventLog::DeviceChanged(const DetectionTables& old_tables, const DetectionTables& new_tables,
                             const EnclosureStatusTable& records,
                             const std::function<void()>& process_pending_events) {
  // Taken before the walk, because the removed callback looks up an enclosure by its old position,
  // which only the old list still has.
  const std::vector<EnclosureSnapshot> old_list = SnapshotOf(old_tables, records);
  DeviceChangeCalls calls;
  calls.removed = [&](int old_index) {
    alarms_.RaiseAlarmEvent(kRaidSystemFail, old_index, 0, old_list);
  };
  calls.process_pending_events = process_pending_events;
  DetectDeviceChanges(old_tables, new_tables, changes_, calls);
}

void EventLog::LogPass(uint8_t changed_mask, const DetectionTables& current,
                       const EnclosureStatusTable& records, bool first_pass) {
  const std::vector<EnclosureSnapshot> list = SnapshotOf(current, records);
  LogPassInput in;
  in.enclosures = list;
  in.first_pass = first_pass;
  in.now = clock_.WallNow();
  writer_.WriteLogPass(changed_mask, in);
}

}  // namespace ririzuv::eventlog
