#include "campaign/campaign_run.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "enclosure/member_status_decoder.h"
#include "eventlog/event_log.h"
#include "form/form_state_view.h"
#include "form/product_kind.h"
#include "form/ui_port.h"
#include "monitor/inline_workers.h"
#include "monitor/monitor.h"
#include "monitor/monitor_threads.h"
#include "service/device_event_queue.h"
#include "service/dropped_enclosure_retry.h"
#include "service/headless_loop.h"
#include "session/event_log_wiring.h"
#include "session/session.h"
#include "session/smart_hook.h"
#include "smart/smart_fetch.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

#if defined(__SANITIZE_ADDRESS__)
#define RIRIZUV_CAMPAIGN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIRIZUV_CAMPAIGN_ASAN 1
#endif
#endif
#ifdef RIRIZUV_CAMPAIGN_ASAN
// The sanitizer's allocator counts what is in use; GCC installs no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ririzuv::campaign {
namespace {

using std::chrono::nanoseconds;
using virtual_enclosure::EventKind;
using virtual_enclosure::Scenario;
using virtual_enclosure::ScenarioEvent;

constexpr double kPollSeconds = 5;
constexpr double kTwoPolls = 2 * kPollSeconds;
constexpr double kRetryDroppedSeconds = DroppedEnclosureRetry::kRetryAfter.count();
// Fixed, so that a seed's log reads the same on every run: 2026-12-01 00:00:00 UTC.
constexpr int64_t kWallStart = 1796083200;

double Seconds(nanoseconds t) { return std::chrono::duration<double>(t).count(); }

long long AllocatedBytes() {
#ifdef RIRIZUV_CAMPAIGN_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

// Dates in UTC, so a run's log does not depend on the machine's time zone.
eventlog::LogCalendar UtcCalendar() {
  auto format = [](std::chrono::system_clock::time_point t, const char* pattern) {
    const std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char text[32];
    std::strftime(text, sizeof text, pattern, &tm);
    return std::string(text);
  };
  return {[format](auto t) { return format(t, "%y%m%d"); },
          [format](auto t) { return format(t, "%Y/%m/%d %H:%M:%S"); }};
}

// Seconds since the run's start of a log line's time stamp; nothing when it has none.
std::optional<double> StampOf(const std::string& line) {
  if (line.size() < 19) return std::nullopt;
  std::tm tm{};
  const std::string stamp = line.substr(line.size() - 19);
  if (!strptime(stamp.c_str(), "%Y/%m/%d %H:%M:%S", &tm)) return std::nullopt;
  return static_cast<double>(timegm(&tm) - kWallStart);
}

// A member disk's state as the scenario makes it, event by event.
struct MemberChange {
  unsigned drive;
  int hdd;
  double at;
  DiskState state;
};

// Times at which a drive is disturbed beyond its members: faults, bus and controller changes.
struct Disturbance {
  unsigned drive;
  double from;
  double until;
};

struct Expectations {
  std::vector<MemberChange> changes;  // in time order
  std::vector<Disturbance> disturbances;
  double last_change = 0;
};

Expectations Expect(const Scenario& scenario) {
  Expectations x;
  std::map<std::pair<unsigned, int>, DiskState> state;
  for (unsigned k = 0; k < scenario.drives.size(); ++k) {
    const auto& d = scenario.drives[k];
    if (d.kind != virtual_enclosure::DriveKind::kEnclosure) continue;
    for (int hdd = 1; hdd <= 2; ++hdd) {
      const uint8_t port = virtual_enclosure::PortOfHdd(d.enclosure.state, hdd);
      state[{k, hdd}] = DiskStateFromPortCode(d.enclosure.state.ports[port].state);
    }
  }
  std::vector<ScenarioEvent> events = scenario.events;
  std::stable_sort(events.begin(), events.end(),
                   [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
  // A stopped controller (false) or a detached box (true), from when.
  std::map<std::pair<unsigned, bool>, double> gone_since;
  for (unsigned k = 0; k < scenario.drives.size(); ++k) {
    if (!scenario.drives[k].attached) gone_since[{k, true}] = 0;
  }
  for (const ScenarioEvent& e : events) {
    const double at = Seconds(e.at);
    x.last_change = std::max(x.last_change, at);
    const auto& setup = scenario.drives[e.drive].enclosure.state;
    const int hdd = virtual_enclosure::PortOfHdd(setup, 1) == (e.port & 1) ? 1 : 2;
    std::optional<DiskState> now;
    switch (e.kind) {
      case EventKind::kDiskPulled:
        now = DiskState::kAbsent;
        break;
      case EventKind::kDiskInserted:
        now = DiskStateFromPortCode(e.state.value_or(virtual_enclosure::port_state::kInserted));
        break;
      case EventKind::kDiskFailed:
        now = DiskStateFromPortCode(e.state.value_or(virtual_enclosure::port_state::kDropped));
        break;
      case EventKind::kRebuildStart:
        now = DiskState::kPresent;
        break;
      case EventKind::kControllerStop:
      case EventKind::kDetached:
        gone_since.try_emplace({e.drive, e.kind == EventKind::kDetached}, at);
        break;
      case EventKind::kControllerStart:
      case EventKind::kAttached: {
        // Until it is back, and after that until a dropped enclosure's retry has polled it.
        const double back = at + kRetryDroppedSeconds + kTwoPolls;
        if (auto it = gone_since.find({e.drive, e.kind == EventKind::kAttached});
            it != gone_since.end()) {
          x.disturbances.push_back({e.drive, it->second, back});
          gone_since.erase(it);
        } else {
          x.disturbances.push_back({e.drive, at, back});
        }
        break;
      }
      default:
        // Which disk a completed rebuild finishes is the controller's state: not followed.
        x.disturbances.push_back({e.drive, at, at});
        break;
    }
    if (now) {
      x.changes.push_back({e.drive, hdd, at, *now});
      state[{e.drive, hdd}] = *now;
    }
  }
  for (const auto& [gone, from] : gone_since) x.disturbances.push_back({gone.first, from, 1e12});
  for (const auto& f : scenario.faults) {
    const double from = Seconds(f.from);
    const double until = f.until ? Seconds(*f.until) : 1e12;
    x.disturbances.push_back({f.drive, from, until});
    x.last_change = std::max(x.last_change, until);
  }
  return x;
}

// Where the log tells a member disk's state: a change line ("D1 HDD2 was removed, ...<stamp>"),
// or the disk's line in an enclosure's information block. A block that follows a detection's
// lines has their stamp; one written on its own, for an enclosure that first answered later,
// has none and is known only to lie between the stamps around it.
struct DiskMention {
  int slot;  // 0-based
  int hdd;
  double from;
  double to;
};

std::vector<DiskMention> DiskMentions(const std::vector<std::string>& lines) {
  std::vector<DiskMention> mentions;
  std::optional<double> stamp;    // of the latest stamped line
  bool section_stamped = false;   // a stamped line since the last dash line
  std::vector<size_t> open_ends;  // mentions whose `to` waits for the next stamp
  int block_slot = -1;            // inside "DeviceN information :", N - 1
  for (const std::string& line : lines) {
    if (const std::optional<double> at = StampOf(line)) {
      stamp = at;
      section_stamped = true;
      for (size_t k : open_ends) mentions[k].to = *at;
      open_ends.clear();
    }
    if (line.rfind("---", 0) == 0) {
      block_slot = -1;
      section_stamped = false;
    } else if (line.size() > 7 && line.rfind("Device", 0) == 0 &&
               line.find(" information :") != std::string::npos && std::isdigit(line[6])) {
      block_slot = line[6] - '1';
    } else if (line.size() > 6 && line[0] == 'D' && std::isdigit(line[1]) &&
               line.compare(2, 4, " HDD") == 0 && (line[6] == '1' || line[6] == '2')) {
      if (const std::optional<double> at = StampOf(line)) {
        mentions.push_back({line[1] - '1', line[6] - '0', *at, *at});
      }
    } else if (block_slot >= 0 && stamp) {
      const size_t indent = line.find_first_not_of(' ');
      if (indent != std::string::npos && indent <= 2 && line.compare(indent, 3, "HDD") == 0 &&
          indent + 3 < line.size() && (line[indent + 3] == '1' || line[indent + 3] == '2')) {
        mentions.push_back({block_slot, line[indent + 3] - '0', *stamp, *stamp});
        if (!section_stamped) {
          mentions.back().to = 1e12;
          open_ends.push_back(mentions.size() - 1);
        }
      }
    }
  }
  return mentions;
}

class Run {
 public:
  Run(const Scenario& scenario, const RunOptions& options, RunReport& report)
      : scenario_(scenario), options_(options), report_(report), expect_(Expect(scenario)) {}

  void Go(const std::filesystem::path& scenario_file) {
    ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(kWallStart))};
    NullUi ui;
    BackendOptions backend;
    backend.use_virtual = true;
    backend.scenario_file = scenario_file.string();
    backend.simulated_time = true;
    std::string error;
    auto session = Session::Open(backend, clock, ui, error);
    if (!session) {
      Fail("the scenario does not load: " + error);
      return;
    }
    virtual_enclosure::VirtualDriveIo& io = *session->backend().virtual_io();
    FormStateView view;
    const std::string title = ProductTitle(4);
    Monitor monitor(session->channel(), session->flash(), session->volumes(), view, title);
    HeadlessLoop loop(monitor, view, clock);
    const std::filesystem::path log_folder = options_.folder / "log";
    std::filesystem::create_directories(log_folder);
    auto store = std::make_unique<eventlog::FolderLogStore>(log_folder);
    eventlog::FolderLogStore& folder_store = *store;
    eventlog::EventLog event_log(clock, std::move(store), UtcCalendar(), title, 4,
                                 monitor.flags.MailRequest);
    event_log.writer().set_may_write(true);
    AttachEventLog(monitor, event_log);
    SmartStore smart;
    SmartFetcher fetcher(session->channel(), smart);
    ConnectSmartFetch(monitor, view, fetcher, {});

    // The headless monitor's own part, as `ririzuvctl monitor` has it: dropped enclosures are
    // tried again after a while, and bus changes reach the loop through a queue.
    DroppedEnclosureRetry retry(monitor, view, clock);
    const auto write_log = monitor.hooks.log_pass;
    monitor.hooks.log_pass = [&](uint8_t changed) {
      write_log(changed);
      if (!retry.NoteDropped().empty()) {
        last_dropped_ = Seconds(clock.SinceStart());
        drops_.push_back(last_dropped_);
      }
      AfterPass(monitor, io, Seconds(clock.SinceStart()));
    };
    const auto adopted = monitor.hooks.detection_adopted;
    monitor.hooks.detection_adopted = [&](const DetectionTables& t) {
      if (adopted) adopted(t);
      retry.Forget();
      last_detection_ = Seconds(clock.SinceStart());
    };
    DeviceEventQueue events;
    auto watcher = session->backend().MakeWatcher();
    (void)watcher->Start([&](const DeviceEvent& e) { events.Push(e); });
    loop.set_idle([&] {
      io.CatchUpNow();
      retry.RetryDue();
      for (size_t n = events.TakeAll().size(); n > 0; --n) monitor.OnDeviceChange();
      if (options_.memory_from_s > 0) SampleMemory(io, Seconds(clock.SinceStart()));
    });
    monitor.Start();
    InlineMonitorWorkers workers(monitor, clock);
    loop.RunSimulated(
        options_.seconds, clock,
        {.run_workers = [&workers] { return workers.RunDue(); },
         .next_change = [&io] { return io.NextChange().value_or(nanoseconds::max()); }});
    MonitorThreads(monitor, loop, clock).Stop();
    watcher->Stop();
    report_.simulated_seconds = Seconds(clock.SinceStart());

    const std::vector<std::string>& lines = event_log.LogLines();
    CheckFinalStatus(monitor, io);
    CheckLogFile(folder_store, event_log.writer().file_name(), lines);
    // A run that crosses midnight has a file per day; memory holds the last day's alone.
    std::vector<std::string> all_days;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(log_folder)) {
      if (entry.path().extension() == ".log") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::vector<std::string> day;
      if (folder_store.Load(file.filename().string(), day) == eventlog::LogLoad::kLoaded) {
        all_days.insert(all_days.end(), day.begin(), day.end());
      }
    }
    report_.log_lines = all_days.size();
    CheckMemberChanges(all_days);
    if (options_.memory_from_s > 0) {
      if (!memory_to_) {
        Fail("memory was not sampled at " + std::to_string(options_.memory_to_s) + " s");
      } else {
        report_.memory_growth = *memory_to_ - *memory_from_;
        constexpr long long kAllowedGrowth = 256 << 10;
        if (report_.memory_growth > kAllowedGrowth) {
          Fail("memory in use grew by " + std::to_string(report_.memory_growth) + " bytes from " +
               std::to_string(options_.memory_from_s) + " s to " +
               std::to_string(options_.memory_to_s) + " s");
        }
      }
    }
  }

 private:
  void Fail(const std::string& what) {
    // One line per kind of failure: the first time it happened tells enough.
    const std::string kind = what.substr(0, what.find_first_of("0123456789:"));
    if (failed_kinds_.insert(kind).second) report_.failures.push_back(what);
  }

  // The emulation's command and read histories are bounded but large; they are dropped before
  // each sample so that what is compared is the product's memory.
  void SampleMemory(virtual_enclosure::VirtualDriveIo& io, double now) {
    if (!memory_from_ && now >= options_.memory_from_s) {
      io.ForgetHistory();
      memory_from_ = AllocatedBytes();
    }
    if (!memory_to_ && now >= options_.memory_to_s) {
      io.ForgetHistory();
      memory_to_ = AllocatedBytes();
    }
  }

  bool Disturbed(unsigned drive, double from, double until) const {
    for (const Disturbance& d : expect_.disturbances) {
      if (d.drive == drive && d.from <= until && d.until >= from) return true;
    }
    return false;
  }
  // What the monitor shows of drive `drive`'s enclosure differs from the emulator's state.
  std::string Mismatch(const Monitor& monitor, virtual_enclosure::VirtualDriveIo& io, int slot) {
    const unsigned drive = monitor.current().slots[slot].drive();
    const std::optional<virtual_enclosure::EnclosureState> truth = io.Enclosure(drive);
    if (!truth) return "drive " + std::to_string(drive) + " is no enclosure";
    // While a rebuild runs the poll follows its progress alone and reads the member states again
    // when it ends, as the controller asks: the disks are compared once it has.
    if (truth->rebuild.active) return {};
    const EnclosureStatus& record = monitor.records()[drive];
    std::string m;
    if (record.mode_code() != ModeCodeFromAnswer(truth->array_mode)) {
      m += " mode " + std::to_string(record.mode_code()) + " for " +
           std::to_string(ModeCodeFromAnswer(truth->array_mode));
    }
    for (int hdd = 1; hdd <= 2; ++hdd) {
      const DiskState want =
          DiskStateFromPortCode(truth->ports[virtual_enclosure::PortOfHdd(*truth, hdd)].state);
      const DiskState shown = record.disk_state(hdd == 1 ? Disk::kHdd1 : Disk::kHdd2);
      if (want != shown) {
        m += " HDD" + std::to_string(hdd) + " " + std::to_string(static_cast<int>(shown)) +
             " for " + std::to_string(static_cast<int>(want));
      }
    }
    return m.empty() ? m : "drive " + std::to_string(drive) + ":" + m;
  }

  // After the last change has had two polls to show, every pass must show the truth. A dropped
  // enclosure waits for its retry, and a bus change for its quiet period and detection.
  void AfterPass(const Monitor& monitor, virtual_enclosure::VirtualDriveIo& io, double now) {
    std::map<unsigned, int> slots;
    for (int i = 0; i < std::min(monitor.current().count, kMaxShownDevices); ++i) {
      slots[monitor.current().slots[i].drive()] = i;
    }
    // Kept only when the list changes, so a day-long run does not keep one entry per poll.
    if (slot_of_.empty() || std::prev(slot_of_.end())->second != slots) slot_of_[now] = slots;
    double allowed = expect_.last_change + kTwoPolls;
    if (last_dropped_ >= expect_.last_change - kRetryDroppedSeconds) {
      allowed = std::max(allowed, last_dropped_ + kRetryDroppedSeconds + kTwoPolls);
    }
    if (last_detection_ > expect_.last_change) allowed = std::max(allowed, last_detection_);
    if (now <= allowed) return;
    for (int i = 0; i < std::min(monitor.current().count, kMaxShownDevices); ++i) {
      const std::string m = Mismatch(monitor, io, i);
      if (!m.empty()) {
        Fail("status differs from the enclosure at " + std::to_string(static_cast<int>(now)) +
             " s, " + std::to_string(static_cast<int>(now - expect_.last_change)) +
             " s after the last change: " + m);
      }
    }
  }

  // At the end the list holds the enclosures that are there: none that was detached, and every
  // one that answered steadily around the last detection.
  void CheckFinalStatus(const Monitor& monitor, virtual_enclosure::VirtualDriveIo& io) {
    std::set<unsigned> listed;
    for (int i = 0; i < monitor.current().count; ++i) {
      listed.insert(monitor.current().slots[i].drive());
    }
    for (unsigned k = 0; k < virtual_enclosure::kVirtualDriveCount; ++k) {
      const DriveOpenResult open = io.Open(k, DriveAccess::kRead);
      const bool attached = open.handle >= 0 && open.error == 0;
      if (attached) io.Close(open.handle);
      if (listed.count(k) && !io.IsEnclosure(k)) {
        Fail("a plain disk is listed as an enclosure: drive " + std::to_string(k));
      }
      if (listed.count(k) && !attached) {
        Fail("a detached enclosure is still listed at the end: drive " + std::to_string(k));
      }
      if (!listed.count(k) && attached && io.IsEnclosure(k) &&
          !Disturbed(k, last_detection_ - 15, last_detection_)) {
        Fail("an enclosure is missing from the list at the end: drive " + std::to_string(k));
      }
    }
  }

  void CheckLogFile(eventlog::FolderLogStore& store, const std::string& file,
                    const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::vector<std::string> on_disk;
    if (store.Load(file, on_disk) != eventlog::LogLoad::kLoaded) {
      Fail("the log file on disk cannot be read: " + file);
    } else if (on_disk != lines) {
      size_t i = 0;
      while (i < std::min(on_disk.size(), lines.size()) && on_disk[i] == lines[i]) ++i;
      Fail("the log file on disk differs from the log in memory: from line " +
           std::to_string(i + 1) + " (" + std::to_string(on_disk.size()) + " lines on disk, " +
           std::to_string(lines.size()) + " in memory)");
    }
  }

  // Every member change that the monitor had two undisturbed polls to see is in the log under
  // its enclosure's position and its disk's name. A change made while something disturbed the
  // enclosures is checked too, once the disturbance is over and the change still holds.
  void CheckMemberChanges(const std::vector<std::string>& lines) {
    const std::vector<DiskMention> mentions = DiskMentions(lines);
    const std::vector<Blind> blind = BlindSpans();
    const auto& changes = expect_.changes;
    for (size_t c = 0; c < changes.size(); ++c) {
      const MemberChange& change = changes[c];
      double until = report_.simulated_seconds;
      for (size_t o = c + 1; o < changes.size(); ++o) {
        const MemberChange& other = changes[o];
        if (other.drive == change.drive && other.hdd == change.hdd && other.at < until) {
          until = other.at;
        }
      }
      // What the monitor may have last seen of the disk: any state it had since it was last
      // surely polled, two polls before the change or before the disturbance it fell in.
      const double known = LastSurelySeen(blind, change.at) - kTwoPolls;
      std::set<DiskState> before;
      std::optional<DiskState> earlier = InitialState(change.drive, change.hdd);
      for (size_t o = 0; o < c; ++o) {
        const MemberChange& other = changes[o];
        if (other.drive != change.drive || other.hdd != change.hdd) continue;
        if (other.at < known) {
          earlier = other.state;
        } else {
          before.insert(other.state);
        }
      }
      if (earlier) before.insert(*earlier);
      if (before.count(change.state)) continue;  // no change a poll could see
      if (until - change.at <= kTwoPolls + 1) {
        ++report_.short_changes;
        continue;
      }
      // When two polls were sure to see it.
      const double seen = NextSurelySeen(blind, change.at);
      if (until - seen <= kTwoPolls + 1) {
        ++report_.unverifiable_changes;
        continue;
      }
      const std::optional<int> slot = SlotAt(change.drive, seen);
      if (!slot || SlotAt(change.drive, seen + kTwoPolls + 1) != slot) {
        ++report_.unverifiable_changes;
        continue;
      }
      ++report_.checked_changes;
      if (seen > change.at) ++report_.checked_after_faults;
      const std::string head =
          "D" + std::to_string(*slot + 1) + " HDD" + std::to_string(change.hdd) + " ";
      bool found = false;
      for (const DiskMention& m : mentions) {
        if (m.slot == *slot && m.hdd == change.hdd && m.to >= change.at - 1 &&
            m.from <= until + 1) {
          found = true;
        }
      }
      if (!found) {
        Fail("a member change is missing from the log: drive " + std::to_string(change.drive) +
             " HDD" + std::to_string(change.hdd) + " became state " +
             std::to_string(static_cast<int>(change.state)) + " at " + std::to_string(change.at) +
             " s for " + std::to_string(until - change.at) + " s (surely seen from " +
             std::to_string(seen) + " s); no line \"" + head + "...\"");
      }
    }
  }

  // When the monitor may not see the truth: around a disturbance of any enclosure (a slow or
  // silent controller holds up the polls of the others, a bus change makes a detection), and
  // while an enclosure the monitor dropped waits for its retry and two polls more. A plain
  // disk's read errors touch only detections, which bus changes already count.
  struct Blind {
    double from;
    double until;
  };
  std::vector<Blind> BlindSpans() const {
    std::vector<Blind> spans;
    for (const Disturbance& d : expect_.disturbances) {
      if (scenario_.drives[d.drive].kind != virtual_enclosure::DriveKind::kEnclosure) continue;
      spans.push_back({d.from - kTwoPolls - 6, d.until + kTwoPolls + 1});
    }
    for (double dropped : drops_) {
      spans.push_back({dropped - kTwoPolls - 6, dropped + kRetryDroppedSeconds + kTwoPolls + 1});
    }
    return spans;
  }
  // The first time from `t` on at which no disturbance keeps the monitor from seeing.
  static double NextSurelySeen(const std::vector<Blind>& spans, double t) {
    for (bool moved = true; moved;) {
      moved = false;
      for (const Blind& b : spans) {
        if (b.from <= t && t < b.until) t = b.until, moved = true;
      }
    }
    return t;
  }
  // The last time up to `t` at which no disturbance kept the monitor from seeing.
  static double LastSurelySeen(const std::vector<Blind>& spans, double t) {
    for (bool moved = true; moved;) {
      moved = false;
      for (const Blind& b : spans) {
        if (b.from < t && t <= b.until) t = b.from, moved = true;
      }
    }
    return t;
  }

  std::optional<DiskState> InitialState(unsigned drive, int hdd) const {
    const auto& s = scenario_.drives[drive].enclosure.state;
    return DiskStateFromPortCode(s.ports[virtual_enclosure::PortOfHdd(s, hdd)].state);
  }

  // The enclosure's position in the list as it stood at `at`.
  std::optional<int> SlotAt(unsigned drive, double at) const {
    auto it = slot_of_.upper_bound(at);
    if (it == slot_of_.begin()) return std::nullopt;
    --it;
    auto found = it->second.find(drive);
    if (found == it->second.end()) return std::nullopt;
    return found->second;
  }

  const Scenario& scenario_;
  const RunOptions& options_;
  RunReport& report_;
  const Expectations expect_;
  std::set<std::string> failed_kinds_;
  std::map<double, std::map<unsigned, int>> slot_of_;  // at each pass: drive -> slot
  double last_dropped_ = -1e9;
  std::vector<double> drops_;  // when an enclosure was dropped
  double last_detection_ = -1e9;
  std::optional<long long> memory_from_;
  std::optional<long long> memory_to_;
};

}  // namespace

RunReport RunScenario(const std::string& scenario_json, const RunOptions& options) {
  RunReport report;
  const virtual_enclosure::ScenarioResult loaded = virtual_enclosure::LoadScenario(scenario_json);
  if (!loaded.ok()) {
    report.failures.push_back("the scenario does not load: " + loaded.error);
    return report;
  }
  std::filesystem::create_directories(options.folder);
  const std::filesystem::path file = options.folder / "scenario.json";
  std::ofstream(file) << scenario_json;
  Run run(loaded.scenario, options, report);
  run.Go(file);
  return report;
}

}  // namespace ririzuv::campaign
