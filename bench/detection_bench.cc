// CPU cost of one whole detection run on the built-in set-up (a plain disk on drive 0 that never
// answers, a mirroring enclosure on 1, a JBOD enclosure on 2), wired as ririzuvctl wires it. The
// manual clock makes the protocol's waits free; wait_ms/op shows what they would cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "bench/bench_rig.h"
#include "device/flash_access.h"
#include "discovery/enclosure_discovery.h"
#include "enclosure/enclosure_status.h"
#include "platform/volume_table.h"

namespace ririzuv::bench {
namespace {

class NoVolumes final : public VolumeTable {
 public:
  std::vector<Volume> List() const override { return {}; }
};

uint64_t AllReads(virtual_enclosure::VirtualDriveIo& io) {
  uint64_t reads = 0;
  for (unsigned k = 0; k < virtual_enclosure::kVirtualDriveCount; ++k) reads += io.Stats(k).reads;
  return reads;
}

void BM_DetectEnclosures(benchmark::State& state) {
  BenchRig rig;
  NoVolumes volumes;
  std::atomic<uint32_t> progress{0};
  std::atomic<uint8_t> shutting_down{0};
  FlashAccess flash(rig.channel, progress);
  EnclosureStatusTable records{};
  EnclosureDiscovery discovery(rig.channel, flash, volumes, records, shutting_down);

  const uint64_t reads_before = AllReads(rig.io);
  const double slept_before = rig.SleptMs();
  int found = 0;
  for (auto _ : state) {
    DetectionTables tables;
    discovery.ListDriveLetters();
    discovery.set_physical_drive_count(discovery.CountPhysicalDrives());
    rig.channel.selection().probing = 1;
    discovery.DetectEnclosures(tables, std::nullopt);
    rig.channel.selection().probing = 0;
    found = tables.count;
    benchmark::DoNotOptimize(tables);
  }
  if (found != 2) state.SkipWithError("the built-in set-up should show two enclosures");
  ReportPerOp(state, static_cast<double>(AllReads(rig.io) - reads_before),
              rig.SleptMs() - slept_before);
  state.counters["enclosures"] = found;
}
BENCHMARK(BM_DetectEnclosures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ririzuv::bench
