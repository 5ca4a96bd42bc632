// One campaign scenario run in simulated time through the console monitor's composition (monitor,
// event log, SMART fetch, virtual bus), with the invariants checked as it goes and at its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ririzuv::campaign {

struct RunOptions {
  double seconds = 0;            // simulated seconds to run
  std::filesystem::path folder;  // private to this run: the scenario file and the log
  // Memory in use is sampled at these simulated seconds (both > 0): it must not grow between.
  double memory_from_s = 0;
  double memory_to_s = 0;
};

struct RunReport {
  std::vector<std::string> failures;  // one line each
  double simulated_seconds = 0;
  uint32_t faults_fired = 0;
  size_t log_lines = 0;
  int checked_changes = 0;       // member changes looked for in the log
  int checked_after_faults = 0;  // of those, made while something disturbed the monitor
  int unverifiable_changes = 0;  // hidden by faults or bus changes
  int short_changes = 0;         // gone again within two polls
  long long memory_growth = 0;   // bytes, when sampled
};

RunReport RunScenario(const std::string& scenario_json, const RunOptions& options);

}  // namespace ririzuv::campaign
