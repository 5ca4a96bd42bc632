/*
 * MonitorMail's constructor wires its members in declaration order. The abort flag is shared by
 * the transport and the mail thread, and the thread runs its work through the loop's
 * RunOnMainThread. Start runs the service start-up before starting the thread, and Stop or the
 * destructor stops the thread. AfterLogPass keeps, for each shown slot, which member disks were
 * absent at the last pass. From the second pass on, it raises event 1 for every disk that has just
 * gone absent.
 */
#include "cli/monitor_mail.h"

namespace ririzuv::cli {

// Members are built in declaration order: store_, abort_, transport_, service_, thread_.
// transport_ takes abort_, service_ takes store_ and transport_, and thread_ takes service_, so
// that order must hold.
MonitorMail::MonitorMail(MainThreadDispatcher& loop, Clock& clock, UiPort& ui,
                         std::atomic<uint8_t>& request, std::string title,
                         std::vector<std::string> system_information)
    : transport_(clock, &abort_),
      service_(store_, transport_, clock, ui, request, std::move(title),
               std::move(system_information)),
      thread_(
          service_, [&loop](const std::function<void()>& work) { loop.RunOnMainThread(work); },
          abort_) {}

MonitorMail::~MonitorMail() { Stop(); }

void MonitorMail::Start() {
  (void)service_.Start();
  thread_.Start();
}

void MonitorMail::Stop() { thread_.Stop(); }

// Stops at whichever is smaller, kMaxShownDevices or the current count. Example: slot 0 is first
// seen with both disks present, giving the baseline {false,false} and no mail. If the next pass
// finds port 1 absent, one mail says "Device1 P1 Hard Disk Drive fail.". A disk that stays absent
// raises nothing again.
void MonitorMail::AfterLogPass(const Monitor& monitor, uint8_t changed_mask) {
  for (int i = 0; i < kMaxShownDevices && i < monitor.current().count; ++i) {
    if (!(changed_mask & (1 << i))) continue;
    const EnclosureStatus& record = monitor.records()[monitor.current().slots[i].drive()];
    std::array<bool, 2> now{};
    for (Disk d : kDisks) now[static_cast<int>(d)] = record.disk_state(d) == DiskState::kAbsent;
    const auto before = absent_[i];
    absent_[i] = now;
    if (!before) continue;  // the first pass only sets the starting point
    for (int port = 0; port < 2; ++port) {
      if (now[port] && !(*before)[port]) {
        service_.RequestEventMail(1, {"Device" + std::to_string(i + 1) + " P" +
                                      std::to_string(port) + " Hard Disk Drive fail."});
      }
    }
  }
}

}  // namespace ririzuv::cli
