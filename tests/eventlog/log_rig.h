// The event log on the virtual enclosure: a monitor rig (manual clock, recording UI and form
// view) whose hooks feed an EventLog writing into an in-memory store, with time stamps in UTC.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eventlog/event_log.h"
#include "monitor/monitor_rig.h"
#include "session/event_log_wiring.h"

namespace ririzuv::eventlog::testing {

// Files in memory; a test can make a file unreadable or every save fail.
class MemoryLogStore final : public LogStore {
 public:
  bool Exists(const std::string& name) override { return files.count(name) != 0; }
  LogLoad Load(const std::string& name, std::vector<std::string>& lines) override {
    if (!files.count(name)) return LogLoad::kMissing;
    if (unreadable.count(name)) return LogLoad::kUnreadable;
    lines = SplitLogText(files[name]);
    return LogLoad::kLoaded;
  }
  bool Save(const std::string& name, std::string_view contents, std::string* error) override {
    if (fail_saves) {
      *error = "No space left on device";
      return false;
    }
    files[name] = std::string(contents);
    ++saves;
    return true;
  }
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;
  bool fail_saves = false;
  int saves = 0;
};

inline std::tm Utc(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return tm;
}

inline LogCalendar UtcCalendar() {
  LogCalendar c;
  c.file_date = [](std::chrono::system_clock::time_point t) {
    char text[16];
    const std::tm tm = Utc(t);
    std::strftime(text, sizeof text, "%y%m%d", &tm);
    return std::string(text);
  };
  c.stamp = [](std::chrono::system_clock::time_point t) {
    char text[32];
    const std::tm tm = Utc(t);
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &tm);
    return std::string(text);
  };
  return c;
}

struct LogRig {
  explicit LogRig(uint8_t product_kind = 4, const virtual_enclosure::Scenario& scenario =
                                                virtual_enclosure::DefaultScenario())
      : rig(scenario) {
    auto owned = std::make_unique<MemoryLogStore>();
    store = owned.get();
    log = std::make_unique<EventLog>(rig.clock, std::move(owned), UtcCalendar(),
                                     ririzuv::testing::kProductTitle, product_kind,
                                     rig.monitor.flags.MailRequest);
    AttachEventLog(rig.monitor, *log);
  }

  // Start-up, the first detection and the first poll (banner and information blocks).
  void Start() {
    rig.StartAndAdopt();
    rig.monitor.PollEnclosures();
  }
  // Moves the clock on and polls once; returns the lines the pass added.
  std::vector<std::string> Poll(std::chrono::seconds later = std::chrono::seconds(5)) {
    rig.clock.Advance(later);
    const size_t before = Lines().size();
    rig.monitor.PollEnclosures();
    const auto& lines = Lines();
    if (lines.size() < before) return lines;  // a new day
    return {lines.begin() + static_cast<long>(before), lines.end()};
  }
  // Device change, quiet period, detection and its adoption.
  void Redetect() { rig.Redetect(); }
  std::string Stamp() const { return UtcCalendar().stamp(rig.clock.WallNow()); }
  const std::vector<std::string>& Lines() const { return log->LogLines(); }
  AlarmEvents& alarms() { return log->alarms(); }

  ririzuv::testing::MonitorRig rig;
  MemoryLogStore* store = nullptr;
  std::unique_ptr<EventLog> log;
};

}  // namespace ririzuv::eventlog::testing
