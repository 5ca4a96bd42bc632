// The command line of ririzuvctl: global options, then a command and its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ririzuv::cli {

struct CliOptions {
  bool use_virtual = false;
  std::string scenario_file;  // empty: the built-in virtual set-up
  bool trace = false;
  bool simulated_time = false;  // --simulated-time: a virtual run on a clock that jumps ahead
  bool json = false;
  std::optional<int> drive;
  std::optional<int> disk;            // smart --disk 1|2
  std::string command;                // query, detect, status, flash, monitor, sysinfo, help
  std::vector<std::string> args;      // the command's own arguments
  std::string output_file;            // -o FILE
  std::optional<double> for_seconds;  // monitor --for SECONDS
  bool stats = false;                 // monitor --stats: how long the loop was busy at most
  int product_kind = 4;               // --product-kind=N: which member of the family to be
  bool yes = false;                   // firmware upgrade --yes: no question asked
  std::string backup_file;            // firmware upgrade --backup FILE
};

struct ParseResult {
  std::optional<CliOptions> options;
  std::string error;  // set when options is empty
};

ParseResult ParseCliOptions(const std::vector<std::string>& argv);

// "RIRI ZUV " or "ZaDovu DAZ " (by product kind) followed by the version text.
std::string ProductTitleOf(int product_kind);

// Numbers as users type them: decimal, or hexadecimal with 0x.
std::optional<unsigned long> ParseNumber(const std::string& text);

extern const char kUsage[];

}  // namespace ririzuv::cli
