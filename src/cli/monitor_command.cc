#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "cli/commands.h"
#include "cli/enclosure_report.h"
#include "cli/monitor_mail.h"
#include "device/system_information.h"
#include "enclosure/status_texts.h"
#include "form/form_state_view.h"
#include "form/product_kind.h"
#include "monitor/monitor.h"
#include "monitor/monitor_threads.h"
#include "platform/device_watcher.h"
#include "platform/interrupt_signal.h"
#include "service/headless_loop.h"
#include "session/smart_hook.h"
#include "smart/smart_rating.h"

namespace ririzuv::cli {
namespace {

std::vector<std::string> SystemInformation() {
  HostInfoSources sources;
  sources.host_name = SystemHostName;
  sources.interfaces = SystemInterfaceAddresses;
  return BuildSystemInformation(ReadHostInfo(sources));
}

// One line per enclosure, the part of its state a person watches for.
std::string Summary(const EnclosureStatus& r) {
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

class ConsoleMonitor {
 public:
  ConsoleMonitor(CliSession& s, std::ostream& out) : s_(s), out_(out) {}

  int Run(const CliOptions& o, std::ostream& err) {
    FormStateView view;
    Monitor monitor(s_.channel(), s_.flash(), s_.volumes(), view, ProductTitleOf(o.product_kind));
    HeadlessLoop loop(monitor, view, s_.clock());
    s_.ui().set_tick([&loop] { loop.NoteResponsive(); });
    monitor.hooks.detection_adopted = [&](const DetectionTables& t) {
      Print("detected " + std::to_string(t.count) + (t.count == 1 ? " enclosure" : " enclosures"));
      for (int i = 0; i < t.count; ++i) {
        Print("  Device" + std::to_string(i + 1) + ": drive " + std::to_string(t.slots[i].drive()) +
              ", " + monitor.captions()[i]);
      }
      if (t.count == 0) Print("No Drive found!");
      last_.clear();
    };
    std::unique_ptr<MonitorMail> mail;
    if (o.product_kind == 0) {
      mail = std::make_unique<MonitorMail>(loop, s_.clock(), s_.ui(), monitor.flags.MailRequest,
                                           ProductTitleOf(o.product_kind), SystemInformation());
      s_.ui().set_on_panel([this](int panel, const std::string& text) {
        if (panel == 3 && (text == mail::kMailIsSending || text == mail::kSendMailSuccess)) {
          Print("mail: " + text);
        }
      });
    }
    monitor.hooks.log_pass = [&](uint8_t changed) {
      if (mail) mail->AfterLogPass(monitor, changed);
      for (int i = 0; i < kMaxShownDevices; ++i) {
        if (!(changed & (1 << i))) continue;
        const int drive = monitor.current().slots[i].drive();
        const std::string line = Summary(monitor.records()[drive]);
        if (last_[i] == line) continue;
        last_[i] = line;
        Print("Device" + std::to_string(i + 1) + " (drive " + std::to_string(drive) + "): " + line);
      }
      for (int i = 0; i < kMaxShownDevices; ++i) {
        if (i < monitor.current().count && !view.IsChecked(Monitor::DeviceCheckBox(i)) &&
            !dropped_[i]) {
          dropped_[i] = true;
          Print("Device" + std::to_string(i + 1) + " stopped answering; no longer polled");
        }
      }
    };

    // SMART verdicts, printed when a disk's changes.
    SmartStore smart;
    SmartFetcher fetcher(s_.channel(), smart);
    ConnectSmartFetch(monitor, view, fetcher, {.pass_done = [&] {
                        for (int i = 0; i < std::min(monitor.current().count, kSmartEnclosures);
                             ++i) {
                          for (int d = 0; d < kSmartDisks; ++d) PrintSmart(monitor, smart, i, d);
                        }
                      }});

    // USB arrivals and removals reach the loop thread through a small queue.
    std::mutex events_mutex;
    std::deque<DeviceEvent> events;
    auto watcher = s_.MakeWatcher();
    const WatchStart started = watcher->Start([&](const DeviceEvent& e) {
      std::lock_guard lock(events_mutex);
      events.push_back(e);
    });
    if (!started.started && !o.use_virtual) {
      err << "ririzuvctl: device changes are not watched: " << started.reason << "\n";
    }
    WatchInterruptSignals();
    loop.set_idle([&] {
      if (InterruptRequested()) loop.Quit();
      std::deque<DeviceEvent> pending;
      {
        std::lock_guard lock(events_mutex);
        pending.swap(events);
      }
      for (const DeviceEvent& e : pending) {
        Print(std::string("device change: ") + (e.device.empty() ? "USB device" : e.device) +
              (e.change == DeviceChange::kArrived ? " arrived" : " removed"));
        monitor.OnDeviceChange();
      }
    });

    Print("detecting enclosures...");
    monitor.Start();
    MonitorThreads threads(monitor, loop, s_.clock());
    threads.Start();
    if (mail) mail->Start();
    loop.Run(o.for_seconds.value_or(0));
    threads.Stop();
    if (mail) mail->Stop();
    watcher->Stop();
    if (o.stats) {
      const auto& busy = loop.longest_busy();
      char text[96];
      std::snprintf(text, sizeof text, "longest main-loop step: %.1f ms (%s)",
                    std::chrono::duration<double, std::milli>(busy.longest).count(),
                    busy.what.c_str());
      Print(text);
      std::snprintf(text, sizeof text, "longest time without handling events: %.1f ms",
                    std::chrono::duration<double, std::milli>(loop.longest_stall()).count());
      Print(text);
    }
    s_.ui().set_tick(nullptr);
    s_.ui().set_on_panel(nullptr);
    Print("stopped");
    return kExitOk;
  }

 private:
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
    Print("Device" + std::to_string(e + 1) + " (drive " +
          std::to_string(monitor.current().slots[e].drive()) + ") HDD" + std::to_string(d + 1) +
          " SMART: " + line);
  }

  void Print(const std::string& line) {
    const double t = std::chrono::duration<double>(s_.clock().SinceStart()).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%6.1fs] ", t);
    std::lock_guard lock(print_mutex_);  // the mail worker reports from its own thread
    out_ << stamp << line << std::endl;
  }

  CliSession& s_;
  std::ostream& out_;
  std::map<int, std::string> last_;
  std::map<int, bool> dropped_;
  std::map<int, std::string> last_smart_;
  std::mutex print_mutex_;
};

}  // namespace

int RunMonitor(CliSession& s, const CliOptions& o, std::ostream& out, std::ostream& err) {
  ConsoleMonitor console(s, out);
  return console.Run(o, err);
}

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
    out << JoinSystemInformation(BuildSystemInformation(host)).substr(1) << "\n";
  }
  return kExitOk;
}

}  // namespace ririzuv::cli
