// One full SMART data pass (IDENTIFY word 106, then READ DATA, per disk) over two enclosures with
// two disks each, against its protocol floor: every sector read costs the scenario's 100 us and
// every reply poll its 10 ms sleep, so floor = reads x 100 us + polls x 10 ms with reads and
// polls counted in the same pass. Also the longest time the main thread goes without handling
// window events during the pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "device/controller_channel.h"
#include "platform/clock.h"
#include "smart/smart_fetch.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::bench {
namespace {

constexpr uint32_t kLatencyUs = 100;
constexpr double kPollSleepMs = 10;

// Counts the sector reads and the reply polls (reads of sector 17) that pass through.
class CountingIo final : public DriveIo {
 public:
  explicit CountingIo(DriveIo& inner) : inner_(inner) {}
  DriveOpenResult Open(unsigned drive, DriveAccess access) override {
    return inner_.Open(drive, access);
  }
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override {
    ++reads;
    if (command.lba() == 17) ++polls;
    return inner_.Execute(handle, command, data);
  }
  void Close(int handle) override { inner_.Close(handle); }
  uint64_t reads = 0;
  uint64_t polls = 0;

 private:
  DriveIo& inner_;
};

// The longest stretch between two chances for the window to handle its events.
class StallUi final : public UiPort {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  void SetStatusPanel(int, std::string_view) override {}
  void ProcessPendingEvents() override {
    const auto now = std::chrono::steady_clock::now();
    if (last_) longest = std::max(longest, now - *last_);
    last_ = now;
  }
  void Restart() { last_ = std::chrono::steady_clock::now(); }
  std::chrono::steady_clock::duration longest{};

 private:
  std::optional<std::chrono::steady_clock::time_point> last_;
};

virtual_enclosure::Scenario TwoFullEnclosures(uint32_t latency_us) {
  virtual_enclosure::Scenario s = virtual_enclosure::DefaultScenario();
  s.drives[2].enclosure.state.ports[1] =
      virtual_enclosure::PresentDisk("VD-1000 Virtual Disk", "VDSN1000B0002", 976773168);
  for (auto& d : s.drives) d.read_latency_us = latency_us;
  return s;
}

const std::vector<SmartFetchTarget> kTargets = {{1, false, {true, true}}, {2, false, {true, true}}};

void Report(benchmark::State& state, const CountingIo& io, int commands, double iterations) {
  const double reads = io.reads / iterations;
  const double polls = io.polls / iterations;
  state.counters["commands/pass"] = commands;
  state.counters["reads/pass"] = reads;
  state.counters["polls/pass"] = polls;
  state.counters["floor_ms"] = reads * kLatencyUs / 1000.0 + polls * kPollSleepMs;
}

// Wall time on the system clock: the reads really take 100 us, the polls really sleep.
void BM_SmartDataPassWallTime(benchmark::State& state) {
  SystemClock clock;
  virtual_enclosure::VirtualDriveIo io(TwoFullEnclosures(kLatencyUs), clock);
  CountingIo counting(io);
  StallUi ui;
  ControllerChannel channel(counting, clock, ui);
  SmartStore store;
  SmartFetcher fetcher(channel, store);
  int commands = 0;
  double seconds = 0;
  for (auto _ : state) {
    ui.Restart();
    const auto start = std::chrono::steady_clock::now();
    const SmartPassResult r = fetcher.RunPass(kSmartReadData, kTargets);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok) state.SkipWithError("pass failed");
    commands = r.commands;
  }
  const double n = static_cast<double>(state.iterations());
  Report(state, counting, commands, n);
  const double floor_ms = state.counters["floor_ms"];
  state.counters["wall_ms"] = seconds * 1000 / n;
  state.counters["ratio"] = seconds * 1000 / n / floor_ms;
  state.counters["longest_stall_ms"] =
      std::chrono::duration<double, std::milli>(ui.longest).count();
}
BENCHMARK(BM_SmartDataPassWallTime)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU cost of the same pass with the waits on a manual clock (counted, not spent).
void BM_SmartDataPassCpu(benchmark::State& state) {
  ManualClock clock;
  virtual_enclosure::VirtualDriveIo io(TwoFullEnclosures(0), clock);
  CountingIo counting(io);
  NullUi ui;
  ControllerChannel channel(counting, clock, ui);
  SmartStore store;
  SmartFetcher fetcher(channel, store);
  int commands = 0;
  for (auto _ : state) commands = fetcher.RunPass(kSmartReadData, kTargets).commands;
  Report(state, counting, commands, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SmartDataPassCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ririzuv::bench
