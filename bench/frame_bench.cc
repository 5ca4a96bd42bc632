// CPU cost of building command frames and turning them into their read addresses: the work done
// before every controller command, short (queries, flash reads) and long (flash programs, ATA).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "device/sector_command_frame.h"

namespace ririzuv {
namespace {

void BM_BuildShortFrame(benchmark::State& state) {
  uint8_t sub = 0;
  for (auto _ : state) {
    SectorCommandFrame frame = BuildShortFrame(kShortQueryHeader, {sub++, 0xCF, 0xDF, 0xEF});
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_BuildShortFrame);

void BM_BuildLongFrame(benchmark::State& state) {
  std::array<uint8_t, kFramePayloadSize> payload{};
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  uint8_t unit = 0;
  for (auto _ : state) {
    payload[0] = unit;
    SectorCommandFrame frame = BuildLongFrame(kLongHeader, {0x25, 0x01, 0x00, unit++}, payload);
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFramePayloadSize);
}
BENCHMARK(BM_BuildLongFrame);

// Arg 0: a short query frame (16 addresses); arg 1: a long program frame (144 addresses).
void BM_FrameLbas(benchmark::State& state) {
  std::array<uint8_t, kFramePayloadSize> payload{};
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i / 2);
  const SectorCommandFrame frame =
      state.range(0) == 0 ? BuildShortFrame(kShortQueryHeader, {0x10, 0xCF, 0xDF, 0xEF})
                          : BuildLongFrame(kLongHeader, {0x25, 0x01, 0x00, 0x01}, payload);
  size_t count = 0;
  for (auto _ : state) {
    auto lbas = FrameLbas(frame);
    count = lbas.size();
    benchmark::DoNotOptimize(lbas.data());
  }
  state.counters["lbas"] = static_cast<double>(count);
}
BENCHMARK(BM_FrameLbas)->ArgName("long")->Arg(0)->Arg(1);

}  // namespace
}  // namespace ririzuv
