// CPU cost of whole controller exchanges against the virtual enclosure: frame, reads, reply poll
// and the emulated controller's side, per round trip. The 10 ms sleep after each poll costs no
// wall time here (manual clock); it is reported as wait_ms/op.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench/bench_rig.h"
#include "device/transport.h"

namespace ririzuv::bench {
namespace {

void BM_QueryControllerRoundTrip(benchmark::State& state, uint8_t sub) {
  BenchRig rig;
  std::array<uint8_t, 512> reply{};
  const uint32_t reads_before = rig.Reads();
  const double slept_before = rig.SleptMs();
  for (auto _ : state) {
    const ControllerResult r = rig.channel.QueryControllerOn(kEnclosureDrive, sub, reply);
    if (r != ControllerResult::kDone) {
      state.SkipWithError("query not answered");
      break;
    }
    benchmark::DoNotOptimize(reply.data());
  }
  ReportPerOp(state, rig.Reads() - reads_before, rig.SleptMs() - slept_before);
}
BENCHMARK_CAPTURE(BM_QueryControllerRoundTrip, identify_0x10, query::kIdentify);
BENCHMARK_CAPTURE(BM_QueryControllerRoundTrip, enclosure_info_0x11, query::kEnclosureInfo);
BENCHMARK_CAPTURE(BM_QueryControllerRoundTrip, members_0x17, query::kMemberInfo);

void BM_ReadFlashChunkRoundTrip(benchmark::State& state) {
  BenchRig rig;
  const DriveHandle handle = OpenDriveHandle(rig.io, kEnclosureDrive);
  std::array<uint8_t, 128> chunk{};
  const uint32_t flash_size = virtual_enclosure::kDefaultFlashSize;
  uint32_t address = 0;
  const uint32_t reads_before = rig.Reads();
  const double slept_before = rig.SleptMs();
  for (auto _ : state) {
    if (rig.channel.ReadFlashChunk(handle, address, chunk) != ControllerResult::kDone) {
      state.SkipWithError("flash read failed");
      break;
    }
    benchmark::DoNotOptimize(chunk.data());
    address = (address + 128) % flash_size;
  }
  ReportPerOp(state, rig.Reads() - reads_before, rig.SleptMs() - slept_before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128);
}
BENCHMARK(BM_ReadFlashChunkRoundTrip);

// Programs 128-byte units (long frames, 144 addresses each) across a region erased beforehand.
// After the first lap the same data goes to the same units again, which NOR flash allows (no bit
// has to rise), so the loop needs no erase inside the timed part.
void BM_WriteFlashChunkRoundTrip(benchmark::State& state) {
  BenchRig rig;
  const DriveHandle handle = OpenDriveHandle(rig.io, kEnclosureDrive);
  constexpr uint32_t kRegionStart = 0x40000;
  constexpr uint32_t kRegionSize = 0x10000;
  for (uint32_t a = kRegionStart; a < kRegionStart + kRegionSize; a += 4096) {
    if (rig.channel.EraseFlashBlock(handle, a) != ControllerResult::kDone) {
      state.SkipWithError("erase failed");
      return;
    }
  }
  std::array<uint8_t, 128> chunk{};
  uint32_t offset = 0;
  const uint32_t reads_before = rig.Reads();
  const double slept_before = rig.SleptMs();
  for (auto _ : state) {
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(offset / 128 + i);
    if (rig.channel.WriteFlashChunk(handle, kRegionStart + offset, chunk) !=
        ControllerResult::kDone) {
      state.SkipWithError("flash program failed");
      break;
    }
    offset = (offset + 128) % kRegionSize;
  }
  ReportPerOp(state, rig.Reads() - reads_before, rig.SleptMs() - slept_before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 128);
  if (rig.io.NorViolations(kEnclosureDrive) != 0) state.SkipWithError("programmed unerased flash");
}
BENCHMARK(BM_WriteFlashChunkRoundTrip);

}  // namespace
}  // namespace ririzuv::bench
