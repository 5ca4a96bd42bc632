// One log pass over two enclosures on a day whose log already holds 5,000 lines: a pass that
// finds nothing new (the usual case, every 5 s) and one that adds a line and rewrites the file,
// in memory and through the folder store (temporary file, fsync, rename).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "eventlog/event_log.h"

namespace ririzuv::bench {
namespace {

namespace el = eventlog;

// Stands in for the file store: Exists always answers yes, Load hands back the preset day, and
// Save keeps nothing but a running byte count, so the in-memory pass measures only the log's own
// work.
class NullStore final : public el::LogStore {
 public:
  bool Exists(const std::string&) override { return true; }
  el::LogLoad Load(const std::string&, std::vector<std::string>& lines) override {
    lines = day;
    return el::LogLoad::kLoaded;
  }
  bool Save(const std::string&, std::string_view contents, std::string*) override {
    bytes += contents.size();
    return true;
  }
  std::vector<std::string> day;
  size_t bytes = 0;
};

// The seconds cycle through 10..59 (i % 50), so the day holds 5,000 lines of the same removal
// message.
std::vector<std::string> FiveThousandLines() {
  std::vector<std::string> day;
  for (int i = 0; i < 5000; ++i) {
    day.push_back("D1 HDD2 was removed, FF2026/12/01 00:00:" + std::to_string(10 + i % 50));
  }
  return day;
}

// Both functions ignore their argument, so every pass falls on the same day, the one the disk
// benchmark seeds as 261201.log.
el::LogCalendar FixedCalendar() {
  return {[](auto) { return std::string("261201"); },
          [](auto) { return std::string("2026/12/01 06:07:49"); }};
}

// Slots 0 and 1 name drives 1 and 2, and the records are indexed by drive number, hence records[i
// + 1].
DetectionTables TwoEnclosures(EnclosureStatusTable& records) {
  DetectionTables t;
  t.count = 2;
  for (int i = 0; i < 2; ++i) {
    t.slots[i].drive_word = static_cast<uint32_t>(i + 1) | kDriveWordIdentified;
    records[i + 1].set_member_flags(member_flag::kBothPresent);
  }
  return t;
}

struct PassRig {
  explicit PassRig(std::unique_ptr<el::LogStore> store)
      : log(clock, std::move(store), FixedCalendar(), "RIRI ZUV", 4, mail) {
    tables = TwoEnclosures(records);
    log.LogPass(0x03, tables, records, true);  // loads the day, writes the banner
  }
  // Flips HDD2 of the first enclosure so the pass has a line to add.
  void Flip() {
    // Toggles between both present and HDD2 absent, so each call gives the next pass one change to
    // log.
    EnclosureStatus& r = records[1];
    r.set_member_flags(r.member_flags() == member_flag::kBothPresent
                           ? member_flag::kHdd1Present | member_flag::kHdd2Absent
                           : member_flag::kBothPresent);
  }
  // Declared before log because members are built in declaration order and log's constructor takes
  // clock and mail.
  ManualClock clock;
  std::atomic<uint8_t> mail{0};
  EnclosureStatusTable records{};
  DetectionTables tables;
  el::EventLog log;
};

void BM_LogPassNothingNew(benchmark::State& state) {
  auto store = std::make_unique<NullStore>();
  store->day = FiveThousandLines();
  PassRig rig(std::move(store));
  for (auto _ : state) rig.log.LogPass(0x03, rig.tables, rig.records, false);
}
BENCHMARK(BM_LogPassNothingNew)->Unit(benchmark::kMicrosecond);

void BM_LogPassWithALineInMemory(benchmark::State& state) {
  auto owned = std::make_unique<NullStore>();
  owned->day = FiveThousandLines();
  // Kept before ownership moves into the rig, so the byte count stays readable while the rig
  // lives.
  NullStore* store = owned.get();
  PassRig rig(std::move(owned));
  // Leaves out the bytes the constructor's first pass wrote.
  const size_t before = store->bytes;
  for (auto _ : state) {
    rig.Flip();
    rig.log.LogPass(0x03, rig.tables, rig.records, false);
  }
  state.counters["bytes_per_pass"] =
      static_cast<double>(store->bytes - before) / static_cast<double>(state.iterations());
}
// Each iteration adds a line, so a fixed count bounds how far the day grows past 5,000 lines.
BENCHMARK(BM_LogPassWithALineInMemory)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_LogPassWithALineToDisk(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ririzuv-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  {
    // Scoped so the seeding store is gone before the rig's store opens the same folder.
    el::FolderLogStore seed(folder);
    std::string error;
    (void)seed.Save("261201.log", el::JoinLogLines(FiveThousandLines()), &error);
  }
  PassRig rig(std::make_unique<el::FolderLogStore>(folder));
  for (auto _ : state) {
    rig.Flip();
    rig.log.LogPass(0x03, rig.tables, rig.records, false);
  }
  state.counters["lines"] = static_cast<double>(rig.log.LogLines().size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogPassWithALineToDisk)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace ririzuv::bench
