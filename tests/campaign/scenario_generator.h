// Hostile scenarios for the virtual enclosure, made from a seed: random enclosures, a random
// timeline of disk and bus changes and random faults over random windows. The same seed always
// gives the same scenario text, so a seed is a complete name for a failure.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace ririzuv::campaign {

// What a scenario holds beyond its text, for the campaign's table.
struct GeneratedScenario {
  nlohmann::json json;
  double seconds = 0;  // how long to run it: its last change plus time to settle
  std::map<std::string, int> faults_by_kind;
};

struct GeneratorOptions {
  // The timeline ends by this many simulated seconds at the latest (before settling).
  double max_active_seconds = 600;
  // Flapping: disks pulled and put back, enclosures detached and attached, for this long, with
  // no faults (the memory check's run). 0: an ordinary hostile scenario.
  double flapping_seconds = 0;
};

// Simulated seconds a run goes on after the scenario's last change: a dropped enclosure is tried
// again after 60 s, then it needs a detection and a poll or two.
inline constexpr double kSettleSeconds = 90;

GeneratedScenario GenerateScenario(uint64_t seed, const GeneratorOptions& options = {});

// Deterministic on every platform: the standard distributions are not.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next();
  // An integer in [0, n).
  uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
  // A number in [low, high).
  double Between(double low, double high);
  bool Chance(double p) { return Between(0, 1) < p; }

 private:
  uint64_t state_;
};

}  // namespace ririzuv::campaign
