/*
 * Runs `ririzuvctl monitor`: it builds the shared Monitor without a window around a HeadlessLoop,
 * with the event log, mail for kind 0, SMART fetching and a device watcher, all on the CLI
 * session, and reports through one MonitorOutput until the loop quits. ConsoleMonitor replaces
 * monitor hooks with wrappers that print only what changed. Adopting a detection clears the memory
 * kept per slot. Poll results print transitions between answering and not answering. Log passes
 * print a status line when a slot's summary text differs from the last one printed. After the
 * loop, teardown runs in a fixed order. RunSysinfo prints host facts and needs no session.
 */
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>

#include "cli/commands.h"
#include "cli/enclosure_report.h"
#include "cli/monitor_mail.h"
#include "cli/monitor_output.h"
#include "device/system_information.h"
#include "enclosure/status_texts.h"
#include "eventlog/event_log.h"
#include "form/form_state_view.h"
#include "form/product_kind.h"
#include "monitor/inline_workers.h"
#include "monitor/monitor.h"
#include "monitor/monitor_threads.h"
#include "platform/device_watcher.h"
#include "platform/folders.h"
#include "platform/interrupt_signal.h"
#include "service/device_event_queue.h"
#include "service/dropped_enclosure_retry.h"
#include "service/headless_loop.h"
#include "session/event_log_wiring.h"
#include "session/smart_hook.h"
#include "smart/smart_rating.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::cli {
namespace {

// Host name and interface addresses, read through the system functions and turned into the
// information lines handed once to MonitorMail when it is built.
std::vector<std::string> SystemInformation() {
  HostInfoSources sources;
  sources.host_name = SystemHostName;
  sources.interfaces = SystemInterfaceAddresses;
  return BuildSystemInformation(ReadHostInfo(sources));
}

// One line per enclosure, the part of its state a person watches for.
std::string Summary(const EnclosureStatus& r) {
  // Mode name, then each disk of kDisks with its state word, e.g. "<mode>, HDD1 <word>, HDD2
  // <word> (rebuilding), rebuild 42%". Any disk other than kHdd1 is labelled HDD2. The percentage
  // is appended only when a bit of kRunningMask is set.
  std::string s = std::string(ModeName(r.mode_code()));
  for (Disk d : kDisks) {
    s += d == Disk::kHdd1 ? ", HDD1 " : ", HDD2 ";
    s += DiskStateWord(r.disk_state(d));
    if (r.activity_flags() & RebuildingFlag(d)) s += " (rebuilding)";
  }
  if (r.activity_flags() & activity_flag::kRunningMask) {
    s += ", rebuild " + std::to_string(r.progress()) + "%";
  }
  return s;
}

// Slots count from zero and names from one: index 0 gives "Device1".
std::string DeviceName(int index) { return "Device" + std::to_string(index + 1); }

class ConsoleMonitor {
 public:
  // The stamp lambda holds the session by reference, so every event's time is read from whatever
  // clock the session provides at the moment the event is written.
  ConsoleMonitor(CliSession& s, std::ostream& out, bool json)
      : s_(s), output_(out, json, [&s] {
          return std::chrono::duration<double>(s.clock().SinceStart()).count();
        }) {}

  // Everything composed here is local to this call. Every hook and callback that captures these
  // locals is cleared or stopped before the function returns.
  int Run(const CliOptions& o, std::ostream& err) {
    FormStateView view;
    Monitor monitor(s_.channel(), s_.flash(), s_.volumes(), view, ProductTitleOf(o.product_kind));
    HeadlessLoop loop(monitor, view, s_.clock());
    DroppedEnclosureRetry retry(monitor, view, s_.clock());
    // These two hooks tell the loop that the UI pump ran or waited idle. They capture the local
    // loop, which is why they are reset to null near the end.
    s_.ui().set_tick([&loop] { loop.NoteResponsive(); });
    s_.ui().set_after_pause([&loop] { loop.NoteWaitedIdle(); });

    // The same log the window keeps: this is how a machine without a window keeps it.
    eventlog::LogFolderClaim claim =
        eventlog::ClaimLogFolder(ProgramFolder(), o.use_virtual, s_.holds_channel_lock());
    // The event log writes into the claimed folder. It is given the product kind as a byte and the
    // monitor's MailRequest flag.
    eventlog::EventLog event_log(s_.clock(),
                                 std::make_unique<eventlog::FolderLogStore>(claim.folder),
                                 eventlog::LocalLogCalendar(), ProductTitleOf(o.product_kind),
                                 static_cast<uint8_t>(o.product_kind), monitor.flags.MailRequest);
    // Writes happen only when the folder claim allowed them. Otherwise the claim's reason is kept
    // with the writer.
    event_log.writer().set_may_write(claim.may_write, claim.reason);
    // A failed save of the log comes out as an "event_log" event instead of stopping the watch.
    event_log.writer().set_on_save_problem(
        [this](const std::string& text) { output_.Event("event_log", text); });
    AttachEventLog(monitor, event_log, [this] { s_.ui().ProcessPendingEvents(); });
    // Copies the log-pass hook as it stands after the event log is attached. This must happen
    // before the assignment further down replaces monitor.hooks.log_pass, so the new hook can
    // still run the log write first.
    const auto write_log = monitor.hooks.log_pass;
    // On a new detection table this prints one "detected" event with a JSON list of slots. In text
    // mode it adds a line per slot, or "No Drive found!" when the count is 0. It then forgets the
    // per-slot memory and the retry state, since slot i may now hold a different enclosure whose
    // text must not be compared with the old one.
    monitor.hooks.detection_adopted = [&](const DetectionTables& t) {
      nlohmann::json devices = nlohmann::json::array();
      for (int i = 0; i < t.count; ++i) {
        devices.push_back({{"device", DeviceName(i)},
                           {"drive", t.slots[i].drive()},
                           {"caption", monitor.captions()[i]}});
      }
      output_.Event(
          "detected",
          "detected " + std::to_string(t.count) + (t.count == 1 ? " enclosure" : " enclosures"),
          {{"count", t.count}, {"devices", devices}});
      if (!o.json) {
        for (int i = 0; i < t.count; ++i) {
          output_.Event("", "  " + DeviceName(i) + ": drive " + std::to_string(t.slots[i].drive()) +
                                ", " + monitor.captions()[i]);
        }
        if (t.count == 0) output_.Event("", "No Drive found!");
      }
      last_.clear();
      answering_.clear();
      retry.Forget();
    };
    // try_emplace marks the first poll of a slot. A first answer prints nothing, and a first
    // silence prints "not answering". After that only changes print: true, false, true gives
    // silence, then "not answering", then "answers again".
    monitor.hooks.poll_result = [&](int i, bool answered) {
      const int drive = monitor.current().slots[i].drive();
      const nlohmann::json fields = {{"device", DeviceName(i)}, {"drive", drive}};
      const std::string who = DeviceName(i) + " (drive " + std::to_string(drive) + ")";
      auto [state, first] = answering_.try_emplace(i, answered);
      if (!first && state->second == answered) return;
      state->second = answered;
      if (!answered) {
        output_.Event("not_answering", who + " is not answering", fields);
      } else if (!first) {
        output_.Event("answering", who + " answers again", fields);
      }
    };
    // Mail exists only for product kind 0. For any other kind the event log gets no mail sink and
    // the panel hook stays unset.
    std::unique_ptr<MonitorMail> mail;
    if (o.product_kind == 0) {
      mail = std::make_unique<MonitorMail>(loop, s_.clock(), s_.ui(), monitor.flags.MailRequest,
                                           ProductTitleOf(o.product_kind), SystemInformation());
      // The event log words the alarms; the mail side sends them.
      event_log.alarms().set_mail_sink(
          [&mail](uint8_t event, const std::vector<std::string>& description) {
            mail->RequestEventMail(event, description);
          });
      event_log.alarms().set_dont_send_mask_source([&mail] { return mail->DontSendMask(); });
      // Only panel 3, carrying one of the two mail texts, becomes a "mail" event. Every other
      // panel update is dropped here.
      s_.ui().set_on_panel([this](int panel, const std::string& text) {
        if (panel == 3 && (text == mail::kMailIsSending || text == mail::kSendMailSuccess)) {
          output_.Event("mail", "mail: " + text, {{"message", text}});
        }
      });
    }
    // Bit i of `changed` stands for slot i. With changed = 0b10 only slot 1 is looked at. The
    // event log is written first. A status event is printed only when the slot's summary differs
    // from the last one printed for it. Slots that retry.NoteDropped reports then get a "dropped"
    // event naming the retry interval in seconds.
    monitor.hooks.log_pass = [&](uint8_t changed) {
      write_log(changed);
      for (int i = 0; i < kMaxShownDevices; ++i) {
        if (!(changed & (1 << i))) continue;
        const int drive = monitor.current().slots[i].drive();
        const EnclosureStatus& record = monitor.records()[drive];
        const std::string line = Summary(record);
        if (last_[i] == line) continue;
        last_[i] = line;
        nlohmann::json disks = nlohmann::json::array();
        for (Disk d : kDisks) disks.push_back(DiskStateWord(record.disk_state(d)));
        output_.Event("status", DeviceName(i) + " (drive " + std::to_string(drive) + "): " + line,
                      {{"device", DeviceName(i)},
                       {"drive", drive},
                       {"mode", std::string(ModeName(record.mode_code()))},
                       {"disks", disks},
                       {"summary", line}});
      }
      for (int i : retry.NoteDropped()) {
        output_.Event("dropped",
                      DeviceName(i) + " stopped answering; polled again every " +
                          std::to_string(DroppedEnclosureRetry::kRetryAfter.count()) + " s",
                      {{"device", DeviceName(i)}, {"drive", monitor.current().slots[i].drive()}});
      }
    };

    // SMART verdicts, printed when a disk's changes.
    SmartStore smart;
    // The fetcher reads SMART data over the channel into `smart`. After each fetch pass, every
    // disk of the first min(count, kSmartEnclosures) enclosures goes through PrintSmart, which
    // prints only changes.
    SmartFetcher fetcher(s_.channel(), smart);
    ConnectSmartFetch(monitor, view, fetcher, {.pass_done = [&] {
                        for (int i = 0; i < std::min(monitor.current().count, kSmartEnclosures);
                             ++i) {
                          for (int d = 0; d < kSmartDisks; ++d) PrintSmart(monitor, smart, i, d);
                        }
                      }});

    DeviceEventQueue events;
    auto watcher = s_.MakeWatcher();
    // The watcher callback only queues the event and wakes the loop. The monitor hears of device
    // changes in the idle step, on the loop's thread.
    const WatchStart started = watcher->Start([&](const DeviceEvent& e) {
      events.Push(e);
      loop.Wake();
    });
    // A watcher that fails to start does not end the run. The warning is left out for virtual
    // enclosures.
    if (!started.started && !o.use_virtual) {
      err << "ririzuvctl: device changes are not watched: " << started.reason << "\n";
    }
    WatchInterruptSignals();
    // The callback flags the shutdown and releases stalled drive calls. The loop itself quits in
    // its idle step once InterruptRequested() is true.
    SetInterruptCallback([&] {
      // Told to stop: the exchange under way (maybe stalled in a read) ends as aborted, not as
      // an enclosure that stopped answering.
      monitor.flags.ShuttingDown = 1;
      s_.GiveUpDriveCalls();
      loop.Wake();
    });
    // In simulated time nothing runs beside the loop: the loop brings the scenario up to the
    // present itself, so attach and detach events arrive at their exact time.
    virtual_enclosure::VirtualDriveIo* const simulated_world =
        s_.manual_clock() ? s_.virtual_io() : nullptr;
    // Runs each time the loop is idle. The simulated world catches up first, so events it produces
    // now are handled in this same pass. A failed output also quits, since nothing more can be
    // reported.
    loop.set_idle([&] {
      if (simulated_world) simulated_world->CatchUpNow();
      if (InterruptRequested() || !output_.ok()) loop.Quit();
      // A retried enclosure says so again when it answers.
      for (int i : retry.RetryDue()) answering_[i] = false;
      for (const DeviceEvent& e : events.TakeAll()) {
        const bool arrived = e.change == DeviceChange::kArrived;
        // A device event with an empty name is reported as "disk". Each event is also passed to
        // the monitor so it can detect again.
        output_.Event("device_change",
                      std::string("device change: ") + (e.device.empty() ? "disk" : e.device) +
                          (arrived ? " arrived" : " removed"),
                      {{"device", e.device}, {"change", arrived ? "arrived" : "removed"}});
        monitor.OnDeviceChange();
      }
    });

    output_.Event("started", "detecting enclosures...");
    monitor.Start();
    // The threads object is built in both modes but started only in real time. In simulated time,
    // InlineMonitorWorkers runs due work from inside the loop, and mail is not started.
    MonitorThreads threads(monitor, loop, s_.clock());
    if (simulated_world) {
      InlineMonitorWorkers workers(monitor, s_.clock());
      loop.RunSimulated(
          o.for_seconds.value_or(0), *s_.manual_clock(),
          {.run_workers = [&workers] { return workers.RunDue(); },
           .next_change =
               [simulated_world] {
                 // With no scenario change pending, the largest nanoseconds value is returned as
                 // "no next change".
                 return simulated_world->NextChange().value_or(std::chrono::nanoseconds::max());
               }});
    } else {
      threads.Start();
      if (mail) mail->Start();
      // for_seconds falls back to 0 when the option was not given.
      loop.Run(o.for_seconds.value_or(0));
    }
    // The run is over: a detection stalled in a read on its worker must not hold the end up.
    monitor.flags.ShuttingDown = 1;
    s_.GiveUpDriveCalls();
    // Threads stop only after the shutdown flag is set and drive calls are released. The interrupt
    // callback is removed before the locals it captures go away.
    threads.Stop();
    if (mail) mail->Stop();
    SetInterruptCallback(nullptr);
    watcher->Stop();
    if (o.stats) {
      const auto& busy = loop.longest_busy();
      const double step_ms = std::chrono::duration<double, std::milli>(busy.longest).count();
      const double stall_ms =
          std::chrono::duration<double, std::milli>(loop.longest_stall()).count();
      // The text form goes through a 160-byte buffer, so a long step name may be cut there. The
      // JSON fields keep it whole.
      char text[160];
      std::snprintf(text, sizeof text,
                    "longest main-loop step: %.1f ms (%s); longest time without handling events: "
                    "%.1f ms",
                    step_ms, busy.what.c_str(), stall_ms);
      output_.Event("stats", text,
                    {{"longest_step_ms", step_ms},
                     {"longest_step", busy.what},
                     {"longest_stall_ms", stall_ms}});
    }
    // The session's UI outlives this call, so callbacks that capture the loop or `this` must not
    // stay registered.
    s_.ui().set_tick(nullptr);
    s_.ui().set_after_pause(nullptr);
    s_.ui().set_on_panel(nullptr);
    output_.Event("stopped", "stopped");
    // Exits with failure once any output write failed, even if monitoring itself went well.
    return output_.ok() ? kExitOk : kExitFailure;
  }

 private:
  // Rates one disk. The line is the verdict name followed by every attribute with a non-zero
  // status, or empty when there are no attributes. It is remembered under e * kSmartDisks + d. An
  // unchanged line prints nothing, and a line that becomes empty updates the memory without
  // printing.
  void PrintSmart(const Monitor& monitor, const SmartStore& smart, int e, int d) {
    const SmartReport r = RateSmart(smart.Data(e, d), smart.Thresholds(e, d), smart.word106[e][d]);
    std::string line;
    if (!r.attributes.empty()) {
      line = std::string(VerdictName(r.verdict));
      for (const SmartAttributeRow& a : r.attributes) {
        if (a.status != 0) line += "; " + a.label + ": " + a.reason;
      }
    }
    std::string& last = last_smart_[e * kSmartDisks + d];
    if (line == last) return;
    last = line;
    if (line.empty()) return;
    const int drive = monitor.current().slots[e].drive();
    output_.Event("smart",
                  DeviceName(e) + " (drive " + std::to_string(drive) + ") HDD" +
                      std::to_string(d + 1) + " SMART: " + line,
                  {{"device", DeviceName(e)},
                   {"drive", drive},
                   {"disk", "HDD" + std::to_string(d + 1)},
                   {"verdict", std::string(VerdictName(r.verdict))},
                   {"summary", line}});
  }

  CliSession& s_;
  MonitorOutput output_;
  // Last status summary printed, by slot.
  std::map<int, std::string> last_;
  std::map<int, bool> answering_;  // by slot, once polled
  // Last SMART line, keyed by enclosure * kSmartDisks + disk.
  std::map<int, std::string> last_smart_;
};

}  // namespace

// One ConsoleMonitor per run, so the remembered state starts empty each time.
int RunMonitor(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  ConsoleMonitor console(s, out, o.json);
  return console.Run(o, err);
}

// Needs no enclosure session. In JSON, nlohmann's replace handler puts U+FFFD in place of invalid
// UTF-8 in host strings instead of throwing.
int RunSysinfo(const CliOptions& o, std::ostream& out) {
  HostInfoSources sources;
  sources.host_name = SystemHostName;
  sources.interfaces = SystemInterfaceAddresses;
  const HostInfo host = ReadHostInfo(sources);
  if (o.json) {
    out << nlohmann::json{{"board_vendor", host.board_vendor},
                          {"board_name", host.board_name},
                          {"system_name", host.host_name},
                          {"ip_addresses", host.ip_addresses}}
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  } else {
    // The joined text is printed without its first character.
    out << JoinSystemInformation(BuildSystemInformation(host)).substr(1) << "\n";
  }
  return kExitOk;
}

}  // namespace ririzuv::cli
