// ririzuv_campaign: runs generated hostile scenarios (or kept ones) through the monitor in
// simulated time, each in a child process under a watchdog, and prints what they covered and
// every invariant that failed, with the seed and a command that reproduces it.
//
//   ririzuv_campaign [--count N] [--seed BASE] [--jobs J] [--watchdog SECONDS]
//   ririzuv_campaign --seed S --count 1 --verbose      one scenario, its failures in full
//   ririzuv_campaign --print-scenario S                 the scenario of seed S as JSON
//   ririzuv_campaign --flapping-hours H                 the memory run: H hours of flapping
//   ririzuv_campaign --scenario FILE...                 kept scenarios (the regressions)
// Exit status: 0 no invariant failed, 1 some did, 2 the command line was wrong.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Defined only in AddressSanitizer builds, where the child asks for a leak check itself.
#define RIRIZUV_CAMPAIGN_LEAK_CHECK 1
#endif
#include <sstream>
#include <string>
#include <vector>

#include "campaign/campaign_run.h"
#include "campaign/scenario_generator.h"

namespace {

using ririzuv::campaign::GeneratedScenario;
using ririzuv::campaign::GenerateScenario;
using ririzuv::campaign::GeneratorOptions;
using ririzuv::campaign::RunOptions;
using ririzuv::campaign::RunReport;
using ririzuv::campaign::RunScenario;

// One scenario to run. seconds is its simulated length. faults counts its faults by kind for the
// table. The memory window stays 0 to 0 except in the flapping run.
struct Job {
  std::string name;       // "seed 17" or the file
  std::string reproduce;  // one command line
  std::string json;       // the scenario
  double seconds = 0;
  std::map<std::string, int> faults;
  double memory_from_s = 0;
  double memory_to_s = 0;
};

// ran is true only when the child's report was read back. Otherwise report keeps its zero values,
// so the table's sums do not change.
struct Outcome {
  bool ran = false;
  RunReport report;
  std::vector<std::string> failures;  // the run's, or how the child ended
};

// The running binary's path, used in reproduce commands. If /proc is unreadable, the bare program
// name is used.
std::string Self() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? "ririzuv_campaign" : p.string();
}

// The keys must match the ones Finish reads back. For example, "unverifiable" goes back into
// unverifiable_changes.
nlohmann::json ToJson(const RunReport& r) {
  return {{"failures", r.failures},
          {"simulated_seconds", r.simulated_seconds},
          {"log_lines", r.log_lines},
          {"checked_changes", r.checked_changes},
          {"checked_after_faults", r.checked_after_faults},
          {"unverifiable", r.unverifiable_changes},
          {"short", r.short_changes},
          {"memory_growth", r.memory_growth}};
}

// The first lines of a child's standard error that say what went wrong.
std::string Excerpt(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::string out;
  // Keeps only lines naming ERROR, runtime error or SUMMARY, joined by " | ". It stops once the
  // text passes 300 characters, so the last line can take it past that. A missing file gives an
  // empty string.
  while (std::getline(in, line)) {
    if (line.find("ERROR") != std::string::npos ||
        line.find("runtime error") != std::string::npos ||
        line.find("SUMMARY") != std::string::npos) {
      out += (out.empty() ? "" : " | ") + line;
      if (out.size() > 300) break;
    }
  }
  return out;
}

// One child per scenario: a crash or a sanitizer report ends only the child, and the watchdog
// ends a child that hangs.
class Children {
 public:
  Children(std::filesystem::path folder, int watchdog_s)
      : folder_(std::move(folder)), watchdog_s_(watchdog_s) {}

  // Each job writes into its own numbered folder, which Finish later reads and then deletes when
  // the run passed.
  pid_t Start(const Job& job, size_t index) {
    const std::filesystem::path dir = folder_ / std::to_string(index);
    std::filesystem::create_directories(dir);
    // Flushed before fork so that output still buffered in the parent is not also written by the
    // child.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
      if (FILE* f = std::freopen((dir / "stderr").c_str(), "w", stderr)) (void)f;
      // No handler is installed, so when the alarm fires SIGALRM ends the child. Finish reports
      // that as a hang.
      alarm(static_cast<unsigned>(watchdog_s_));
      RunOptions options;
      options.seconds = job.seconds;
      options.folder = dir;
      options.memory_from_s = job.memory_from_s;
      options.memory_to_s = job.memory_to_s;
      const RunReport report = RunScenario(job.json, options);
      std::ofstream(dir / "report.json") << ToJson(report).dump();
#ifdef RIRIZUV_CAMPAIGN_LEAK_CHECK
      // The child ends without running exit handlers, so the leak check is asked for here; it
      // reports on standard error, where the parent looks.
      __lsan_do_recoverable_leak_check();
#endif
      // _Exit skips destructors and exit handlers and does not flush stdio, so every stream is
      // flushed first.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    return pid;
  }

  // Checked in order: the watchdog's SIGALRM is a hang, any other signal is a crash, a nonzero
  // exit is a crash or sanitizer report, and a clean exit is read from report.json.
  Outcome Finish(int status, size_t index) {
    const std::filesystem::path dir = folder_ / std::to_string(index);
    Outcome o;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      o.failures.push_back("hang: no end after " + std::to_string(watchdog_s_) +
                           " s of wall time (watchdog)");
    } else if (WIFSIGNALED(status)) {
      o.failures.push_back(std::string("crash: ") + strsignal(WTERMSIG(status)) + " " +
                           Excerpt(dir / "stderr"));
    } else if (WEXITSTATUS(status) != 0) {
      o.failures.push_back("crash or sanitizer report: exit " +
                           std::to_string(WEXITSTATUS(status)) + " " + Excerpt(dir / "stderr"));
    } else {
      std::ifstream in(dir / "report.json");
      // Parsed with exceptions off. An empty or broken file comes back discarded instead of
      // throwing.
      nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
      if (j.is_discarded()) {
        o.failures.push_back("crash: the run left no report");
      } else {
        o.ran = true;
        o.report.simulated_seconds = j["simulated_seconds"];
        o.report.log_lines = j["log_lines"];
        o.report.checked_changes = j["checked_changes"];
        o.report.checked_after_faults = j["checked_after_faults"];
        o.report.unverifiable_changes = j["unverifiable"];
        o.report.short_changes = j["short"];
        o.report.memory_growth = j["memory_growth"];
        for (const auto& f : j["failures"]) o.failures.push_back(f.get<std::string>());
      }
      // Anything a sanitizer said without ending the child is a failure too.
      const std::string said = Excerpt(dir / "stderr");
      if (!said.empty()) o.failures.push_back("sanitizer report: " + said);
    }
    std::error_code ec;
    // The folder is kept when anything failed, so its stderr and report stay available.
    if (o.failures.empty()) std::filesystem::remove_all(dir, ec);
    return o;
  }

 private:
  std::filesystem::path folder_;
  int watchdog_s_;
};

// Exit status 2 marks a wrong command line.
int Usage(const std::string& why) {
  std::cerr << "ririzuv_campaign: " << why
            << "\nusage: ririzuv_campaign [--count N] [--seed BASE] [--jobs J] [--watchdog S] "
               "[--max-seconds S] [--verbose]\n"
               "       ririzuv_campaign --print-scenario SEED\n"
               "       ririzuv_campaign --flapping-hours H\n"
               "       ririzuv_campaign --scenario FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t count = 1000;
  uint64_t base = 1;
  int jobs = 1;
  int watchdog_s = 120;
  double flapping_hours = 0;
  bool verbose = false;
  GeneratorOptions generator;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument and accepts it only when all of it parses as a number that is at
    // least 0. A rejected value, like --jobs 0, falls through to the last branch and ends in
    // Usage. Fractions are truncated, so --count 2.7 gives 2.
    auto number = [&](double& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtod(argv[++i], &end);
      return *end == '\0' && out >= 0;
    };
    double v = 0;
    if (a == "--count" && number(v)) {
      count = static_cast<uint64_t>(v);
    } else if (a == "--seed" && number(v)) {
      base = static_cast<uint64_t>(v);
    } else if (a == "--jobs" && number(v) && v >= 1) {
      jobs = static_cast<int>(v);
    } else if (a == "--watchdog" && number(v) && v >= 1) {
      watchdog_s = static_cast<int>(v);
    } else if (a == "--max-seconds" && number(v) && v >= 30) {
      generator.max_active_seconds = v;
    } else if (a == "--flapping-hours" && number(v) && v > 0) {
      flapping_hours = v;
    } else if (a == "--print-scenario" && number(v)) {
      std::cout << GenerateScenario(static_cast<uint64_t>(v), generator).json.dump(2) << "\n";
      return 0;
    } else if (a == "--verbose") {
      verbose = true;
    } else if (a == "--scenario") {
      while (i + 1 < argc && argv[i + 1][0] != '-') files.push_back(argv[++i]);
      if (files.empty()) return Usage("--scenario needs files");
    } else {
      return Usage("cannot use '" + a + "'");
    }
  }

  const std::string self = Self();
  std::vector<Job> todo;
  // Precedence: scenario files first, then the flapping run, then the range of seeds.
  if (!files.empty()) {
    for (const std::string& f : files) {
      std::ifstream in(f);
      std::stringstream text;
      text << in.rdbuf();
      // Checked after the read, so a missing file fails here instead of yielding an empty job.
      if (!in) return Usage("cannot read " + f);
      Job job;
      job.name = std::filesystem::path(f).filename().string();
      job.reproduce = self + " --scenario " + f;
      job.json = text.str();
      // A kept scenario says how long to run it in its description, else its last change + 90 s.
      nlohmann::json j = nlohmann::json::parse(job.json, nullptr, false);
      double last = 0;
      // The length is the latest event "at", or fault "until" (falling back to "from"), plus
      // kSettleSeconds, rounded up. Text that does not parse still becomes a job of
      // ceil(kSettleSeconds) seconds.
      if (!j.is_discarded()) {
        for (const auto& e : j.value("events", nlohmann::json::array()))
          last = std::max(last, e.value("at", 0.0));
        for (const auto& f2 : j.value("faults", nlohmann::json::array())) {
          last = std::max(last, f2.value("until", f2.value("from", 0.0)));
        }
      }
      job.seconds = std::ceil(last + ririzuv::campaign::kSettleSeconds);
      todo.push_back(job);
    }
  } else if (flapping_hours > 0) {
    GeneratorOptions flapping;
    flapping.flapping_seconds = flapping_hours * 3600;
    GeneratedScenario g = GenerateScenario(base, flapping);
    Job job;
    job.name = "flapping seed " + std::to_string(base);
    job.reproduce = self + " --seed " + std::to_string(base) + " --flapping-hours " +
                    std::to_string(flapping_hours);
    job.json = g.json.dump();
    job.seconds = g.seconds;
    // Both samples two hours into a day (the log keeps one day's lines in memory), a day apart,
    // after a first day in which the emulator's bounded command histories fill up.
    job.memory_from_s = flapping_hours >= 50 ? 26 * 3600 : 2 * 3600;
    job.memory_to_s = std::min(job.memory_from_s + 86400, job.seconds - 60);
    todo.push_back(job);
  } else {
    // Seeds base to base + count − 1. A count of 0 makes no jobs.
    for (uint64_t s = base; s < base + count; ++s) {
      GeneratedScenario g = GenerateScenario(s, generator);
      Job job;
      job.name = "seed " + std::to_string(s);
      job.reproduce = self + " --seed " + std::to_string(s) + " --count 1 --verbose";
      // --max-seconds is added to the reproduce line only when it differs from the default.
      if (generator.max_active_seconds != GeneratorOptions{}.max_active_seconds) {
        job.reproduce +=
            " --max-seconds " + std::to_string(static_cast<int>(generator.max_active_seconds));
      }
      job.json = g.json.dump();
      job.seconds = g.seconds;
      job.faults = g.faults_by_kind;
      todo.push_back(job);
    }
  }

  char pattern[] = "/tmp/ririzuv-campaign-XXXXXX";
  // mkdtemp rewrites the X's in pattern, which then names the new folder.
  if (!mkdtemp(pattern)) return Usage("cannot make a work folder");
  const std::filesystem::path folder = pattern;
  Children children(folder, watchdog_s);
  const auto wall_start = std::chrono::steady_clock::now();
  std::map<pid_t, size_t> running;
  std::vector<Outcome> outcomes(todo.size());
  size_t next = 0;
  // At most jobs children run at once. wait takes whichever ends first, pids that are not ours are
  // skipped, and the loop ends when wait fails with no children left. outcomes is indexed by job,
  // so the table's order does not depend on the order in which children finish.
  while (next < todo.size() || !running.empty()) {
    while (next < todo.size() && static_cast<int>(running.size()) < jobs) {
      running[children.Start(todo[next], next)] = next;
      ++next;
    }
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) break;
    auto it = running.find(pid);
    if (it == running.end()) continue;
    outcomes[it->second] = children.Finish(status, it->second);
    // Failures print as each child ends. --verbose does not print lines for runs without failures.
    if (verbose || !outcomes[it->second].failures.empty()) {
      for (const std::string& f : outcomes[it->second].failures) {
        std::cout << todo[it->second].name << ": " << f << "\n";
      }
    }
    running.erase(it);
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

  // The table.
  double simulated = 0;
  // failures counts scenarios with at least one failure, not the failure lines.
  int checked = 0, after_faults = 0, unverifiable = 0, short_changes = 0, failures = 0;
  std::map<std::string, int> faults;
  for (size_t i = 0; i < todo.size(); ++i) {
    simulated += outcomes[i].report.simulated_seconds;
    checked += outcomes[i].report.checked_changes;
    after_faults += outcomes[i].report.checked_after_faults;
    unverifiable += outcomes[i].report.unverifiable_changes;
    short_changes += outcomes[i].report.short_changes;
    failures += outcomes[i].failures.empty() ? 0 : 1;
    for (const auto& [kind, n] : todo[i].faults) faults[kind] += n;
  }
  std::printf("\n%-34s %12s\n", "campaign", "");
  std::printf("%-34s %12zu\n", "scenarios", todo.size());
  std::printf("%-34s %12.1f\n", "simulated hours", simulated / 3600);
  std::printf("%-34s %12.1f\n", "wall seconds", wall);
  for (const auto& [kind, n] : faults) std::printf("%-34s %12d\n", ("faults: " + kind).c_str(), n);
  std::printf("%-34s %12d\n", "member changes found in the log", checked);
  std::printf("%-34s %12d\n", "  of those, made during faults", after_faults);
  std::printf("%-34s %12d\n", "member changes hidden by faults", unverifiable);
  std::printf("%-34s %12d\n", "member changes within two polls", short_changes);
  // The flapping run is the only job, so its report carries the growth.
  if (flapping_hours > 0 && !outcomes.empty()) {
    std::printf("%-34s %12lld\n", "memory growth (bytes)", outcomes[0].report.memory_growth);
  }
  std::printf("%-34s %12d\n", "scenarios with invariant failures", failures);
  for (size_t i = 0; i < todo.size(); ++i) {
    for (const std::string& f : outcomes[i].failures) {
      std::printf("FAILED %s: %s\n  reproduce: %s\n", todo[i].name.c_str(), f.c_str(),
                  todo[i].reproduce.c_str());
    }
  }
  std::error_code ec;
  // Folders of passing runs were already removed by Finish, so only failed runs' files are left to
  // point to.
  if (failures == 0)
    std::filesystem::remove_all(folder, ec);
  else
    std::printf("work files of the failed runs: %s\n", folder.c_str());
  return failures == 0 ? 0 : 1;
}
