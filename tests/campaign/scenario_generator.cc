#include "campaign/scenario_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ririzuv::campaign {
namespace {

using json = nlohmann::json;

// LBAs a command frame is read at (its preamble and the first operand ranges), the reply sector
// and the separator the reply polls read between.
constexpr uint32_t kFrameLbas[] = {67, 113, 167, 223, 256, 260, 495, 511, 528};
constexpr uint32_t kReplyLba = 17;
constexpr uint32_t kSeparatorLba = 0x5FFF;
// Query sub-codes of the status poll and the identification the detection asks for.
constexpr uint8_t kQueries[] = {0x10, 0x11, 0x15, 0x17};

double Round(double seconds) { return std::round(seconds * 1000) / 1000; }

json Member(SeededRandom& r, int hdd, uint64_t capacity, uint64_t seed) {
  static const char* kStates[] = {"present",  "present",   "present", "absent",
                                  "inserted", "too_small", "dropped"};
  json m = {{"hdd", hdd},
            {"model", "CAMPAIGN DISK " + std::to_string(r.Below(1000))},
            {"serial", "S" + std::to_string(seed % 100000) + "-" + std::to_string(hdd)},
            {"capacity", capacity},
            {"state", kStates[r.Below(std::size(kStates))]}};
  if (r.Chance(0.2)) m["sector_4k"] = true;
  return m;
}

// Time points of a random process: mean `rate` per second between `from` and `until`.
std::vector<double> Arrivals(SeededRandom& r, double rate, double from, double until) {
  std::vector<double> t;
  if (rate <= 0) return t;
  for (double at = from - std::log(1 - r.Between(0, 0.999)) / rate; at < until;
       at -= std::log(1 - r.Between(0, 0.999)) / rate) {
    t.push_back(Round(at));
  }
  return t;
}

void AddFault(SeededRandom& r, json& faults, std::map<std::string, int>& counts, unsigned drive,
              double from, double until) {
  static const char* kKinds[] = {"read_error", "withhold_reply", "wrong_status",
                                 "corrupt_signature", "latency"};
  const std::string kind = kKinds[r.Below(std::size(kKinds))];
  json f = {{"type", kind}, {"drive", drive}, {"from", Round(from)}, {"until", Round(until)}};
  if (kind == "read_error") {
    const uint64_t pick = r.Below(4);
    f["lba"] = pick == 0   ? kReplyLba
               : pick == 1 ? kSeparatorLba
                           : kFrameLbas[r.Below(std::size(kFrameLbas))];
  } else if (kind == "latency") {
    f["latency_us"] = r.Chance(0.3) ? 1000000 + r.Below(2000000) : 100 + r.Below(50000);
    if (r.Chance(0.5)) f["lba"] = r.Chance(0.5) ? kReplyLba : kFrameLbas[r.Below(4)];
  } else {
    if (r.Chance(0.5)) f["command"] = kQueries[r.Below(std::size(kQueries))];
    if (kind == "wrong_status") f["status"] = r.Below(256);
  }
  if (r.Chance(0.3)) f["times"] = 1 + r.Below(20);
  faults.push_back(f);
  ++counts[kind];
}

}  // namespace

uint64_t SeededRandom::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double SeededRandom::Between(double low, double high) {
  return low + (high - low) * static_cast<double>(Next() >> 11) / static_cast<double>(1ull << 53);
}

GeneratedScenario GenerateScenario(uint64_t seed, const GeneratorOptions& options) {
  SeededRandom r(seed);
  GeneratedScenario g;
  const bool flapping = options.flapping_seconds > 0;
  json drives = json::array();
  // One or two enclosures (the window shows two) among plain disks and empty drives.
  std::vector<unsigned> numbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (size_t i = numbers.size(); i > 1; --i) std::swap(numbers[i - 1], numbers[r.Below(i)]);
  const size_t enclosure_count = flapping ? 2 : 1 + r.Below(2);
  const size_t disk_count = r.Below(3);
  std::vector<unsigned> enclosures(numbers.begin(), numbers.begin() + enclosure_count);
  std::vector<bool> mirroring;
  std::vector<unsigned> late;                       // enclosures plugged in after the start
  std::vector<std::array<std::string, 2>> members;  // each enclosure's disks, as they are now
  static const char* kModes[] = {"jbod", "striping", "mirroring", "bypass"};
  for (unsigned k : enclosures) {
    const bool swapped = r.Chance(0.3);
    const std::string mode = kModes[r.Below(std::size(kModes))];
    mirroring.push_back(mode == "mirroring");
    const uint64_t capacity = 976773168ull * (1 + r.Below(4));
    json d = {
        {"drive", k},
        {"kind", "enclosure"},
        {"bridge_kind", r.Below(2)},
        // The third character carries the port order's bit: "0" for normal, " " swapped.
        {"firmware_revision", swapped ? "14 520.1" : "140520.1"},
        {"port_order", swapped ? "swapped" : "normal"},
        {"array_mode", mode},
        {"members", json::array({Member(r, 1, capacity, seed), Member(r, 2, capacity, seed)})}};
    members.push_back({d["members"][0]["state"], d["members"][1]["state"]});
    if (r.Chance(0.5)) d["product_name"] = "Campaign Box " + std::to_string(k);
    if (r.Chance(0.3)) d["hybrid"] = true;
    if (!flapping && r.Chance(0.15)) {
      d["attached"] = false;
      late.push_back(k);
    }
    if (r.Chance(0.2)) d["execution_delay_ms"] = r.Below(200);
    drives.push_back(d);
  }
  for (size_t i = 0; i < disk_count; ++i) {
    drives.push_back({{"drive", numbers[enclosure_count + i]}, {"kind", "disk"}});
  }

  json events = json::array();
  json faults = json::array();
  const double active = flapping ? options.flapping_seconds
                                 : std::max(30.0, r.Between(30, options.max_active_seconds));
  double last_change = 0;
  auto event = [&](double at, const std::string& type, unsigned drive) -> json& {
    events.push_back({{"at", Round(at)}, {"type", type}, {"drive", drive}});
    last_change = std::max(last_change, Round(at));
    return events.back();
  };
  for (unsigned k : late) event(r.Between(1, active / 2), "enclosure_attached", k);
  for (size_t e = 0; e < enclosures.size(); ++e) {
    const unsigned k = enclosures[e];
    // Member changes at their own random rate: from one every few seconds to a few an hour.
    const double member_rate =
        flapping ? 1.0 / 60 : std::exp(r.Between(std::log(1.0 / 200), std::log(1.0 / 8)));
    // A rebuild as a controller runs one: onto a disk that is there, from the other one, one at
    // a time; the disk it reads from stays while it runs (pulling it would end it on real
    // silicon, which the emulation does not model).
    std::array<std::string, 2>& disks = members[e];
    double rebuild_until = 0;
    int rebuilt = 0;  // the hdd being written while rebuild_until lies ahead
    for (double at : Arrivals(r, member_rate, 1, active)) {
      const int hdd = 1 + static_cast<int>(r.Below(2));
      const bool rebuilding = at < rebuild_until;
      const uint64_t what = flapping ? r.Below(2) : r.Below(5);
      if (what <= 2 && rebuilding && hdd != rebuilt) continue;  // the source stays
      if (what <= 2 && rebuilding) rebuild_until = 0;           // the target went: it ends
      if (what == 0) {
        event(at, "disk_pulled", k)["hdd"] = hdd;
        disks[hdd - 1] = "absent";
      } else if (what == 1) {
        json& ev = event(at, "disk_inserted", k);
        ev["hdd"] = hdd;
        if (r.Chance(0.3)) ev["serial"] = "NEW" + std::to_string(r.Below(100000));
        disks[hdd - 1] = "inserted";
      } else if (what == 2) {
        json& ev = event(at, "disk_failed", k);
        ev["hdd"] = hdd;
        if (r.Chance(0.5)) ev["state"] = r.Chance(0.5) ? "too_small" : "absent";
        disks[hdd - 1] = "failed";
      } else if (what == 3 && mirroring[e] && !rebuilding &&
                 (disks[hdd - 1] == "inserted" || disks[hdd - 1] == "present") &&
                 disks[2 - hdd] == "present") {
        json& ev = event(at, "rebuild_start", k);
        ev["hdd"] = hdd;
        const double rate = Round(std::exp(r.Between(std::log(0.2), std::log(50))));
        const uint64_t progress = r.Below(90);
        ev["rate"] = rate;
        ev["progress"] = progress;
        rebuild_until = at + (100.0 - static_cast<double>(progress)) / rate + 1;
        rebuilt = hdd;
        disks[hdd - 1] = "present";
      } else if (what == 4 && mirroring[e] && rebuilding) {
        event(at, "rebuild_complete", k);
        rebuild_until = 0;
      }
    }
    // Attach/detach bursts: the box flaps on the bus a few times within a second or two.
    const double bus_rate = flapping ? 1.0 / 600 : (r.Chance(0.5) ? 1.0 / 120 : 0);
    for (double at : Arrivals(r, bus_rate, 2, active)) {
      const uint64_t flaps = 1 + r.Below(4);
      double t = at;
      for (uint64_t i = 0; i < flaps; ++i) {
        event(t, "enclosure_detached", k);
        t += r.Between(0.05, 1.5);
        event(t, "enclosure_attached", k);
        t += r.Between(0.05, 1.5);
      }
    }
    // The controller stops answering for a while and comes back.
    if (!flapping && r.Chance(0.25)) {
      const double from = r.Between(1, active);
      event(from, "controller_stop", k);
      event(std::min(active, from + r.Between(1, 90)), "controller_start", k);
    }
    if (!flapping) {
      // A quarter of the boxes have no faults, so their member changes can be checked closely.
      const uint64_t fault_count = r.Chance(0.25) ? 0 : 1 + r.Below(3);
      for (uint64_t i = 0; i < fault_count; ++i) {
        const double from = r.Between(0, active);
        const double until = std::min(active + 1, from + r.Between(0.5, 30));
        AddFault(r, faults, g.faults_by_kind, k, from, until);
        last_change = std::max(last_change, Round(until));
      }
    }
  }
  // Read errors on a plain disk: detection must step over them.
  if (!flapping && disk_count > 0 && r.Chance(0.3)) {
    const unsigned k = numbers[enclosure_count];
    const double from = r.Between(0, active);
    faults.push_back({{"type", "read_error"},
                      {"drive", k},
                      {"from", Round(from)},
                      {"until", Round(from + r.Between(1, 30))}});
    ++g.faults_by_kind["read_error"];
    last_change = std::max(last_change, Round(from + 30));
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  g.json = {{"name", "campaign-" + std::to_string(seed)},
            {"description", "generated from seed " + std::to_string(seed)},
            {"drives", drives},
            {"events", events},
            {"faults", faults}};
  g.seconds = std::ceil(std::max(last_change, active) + kSettleSeconds);
  return g;
}

}  // namespace ririzuv::campaign
