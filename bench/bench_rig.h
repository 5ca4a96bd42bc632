// The set-up the protocol benchmarks share: the built-in virtual set-up on a manual clock (waits
// cost no wall time but are counted), no read latency, a silent UI and one controller channel.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "device/controller_channel.h"
#include "form/ui_port.h"
#include "platform/clock.h"
#include "virtual_enclosure/scenario.h"
#include "virtual_enclosure/virtual_drive_io.h"

namespace ririzuv::bench {

// Drive 1 of the built-in set-up is the mirroring enclosure.
inline constexpr unsigned kEnclosureDrive = 1;

struct BenchRig {
  BenchRig() : io(virtual_enclosure::DefaultScenario(), clock), channel(io, clock, ui) {}

  uint32_t Reads() { return io.Stats(kEnclosureDrive).reads; }
  double SleptMs() const {
    return std::chrono::duration<double, std::milli>(clock.Slept()).count();
  }

  ManualClock clock;
  virtual_enclosure::VirtualDriveIo io;
  NullUi ui;
  ControllerChannel channel;
};

// Per-iteration averages of the sector reads and the protocol's own waits (manual-clock sleeps),
// so each figure shows how far the command is from its floor of reads and sleeps.
inline void ReportPerOp(benchmark::State& state, double reads, double slept_ms) {
  state.counters["reads/op"] = benchmark::Counter(reads, benchmark::Counter::kAvgIterations);
  state.counters["wait_ms/op"] = benchmark::Counter(slept_ms, benchmark::Counter::kAvgIterations);
}

}  // namespace ririzuv::bench
