// The generator: a seed names one scenario, always the same; the scenarios it makes load, and
// between them they cover every kind of enclosure, change and fault the campaign is about.
#include "campaign/scenario_generator.h"

#include <gtest/gtest.h>

#include <set>

#include "virtual_enclosure/scenario.h"

namespace ririzuv::campaign {
namespace {

TEST(ScenarioGenerator, TheSeedNamesTheScenario) {
  EXPECT_EQ(GenerateScenario(42).json, GenerateScenario(42).json);
  EXPECT_NE(GenerateScenario(42).json, GenerateScenario(43).json);
  // The same numbers on every machine: the first few draws are fixed.
  SeededRandom r(7);
  const uint64_t first = r.Next();
  EXPECT_EQ(SeededRandom(7).Next(), first);
  EXPECT_NE(SeededRandom(8).Next(), first);
}

TEST(ScenarioGenerator, EveryScenarioLoadsAndTogetherTheyCoverTheGround) {
  std::set<std::string> events, faults, modes, orders;
  std::set<uint64_t> bridge_kinds;
  bool hybrid = false;
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    const GeneratedScenario g = GenerateScenario(seed);
    const auto loaded = virtual_enclosure::LoadScenario(g.json.dump());
    ASSERT_TRUE(loaded.ok()) << "seed " << seed << ": " << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty()) << "seed " << seed << ": " << loaded.warnings[0];
    EXPECT_GT(g.seconds, kSettleSeconds);
    for (const auto& e : g.json["events"]) events.insert(e["type"]);
    for (const auto& f : g.json["faults"]) {
      faults.insert(f["type"]);
      // Every fault ends, so the run can check what the monitor shows after it.
      EXPECT_TRUE(f.contains("until")) << "seed " << seed;
      EXPECT_LE(f["until"].get<double>() + kSettleSeconds, g.seconds) << "seed " << seed;
    }
    for (const auto& d : g.json["drives"]) {
      if (d["kind"] != "enclosure") continue;
      modes.insert(d["array_mode"]);
      orders.insert(d["port_order"]);
      bridge_kinds.insert(d["bridge_kind"].get<uint64_t>());
      hybrid = hybrid || d.contains("hybrid");
    }
  }
  EXPECT_EQ(events,
            (std::set<std::string>{"disk_pulled", "disk_inserted", "disk_failed", "rebuild_start",
                                   "rebuild_complete", "enclosure_detached", "enclosure_attached",
                                   "controller_stop", "controller_start"}));
  EXPECT_EQ(faults, (std::set<std::string>{"read_error", "withhold_reply", "wrong_status",
                                           "corrupt_signature", "latency"}));
  EXPECT_EQ(modes.size(), 4u);
  EXPECT_EQ(orders.size(), 2u);
  EXPECT_EQ(bridge_kinds.size(), 2u);
  EXPECT_TRUE(hybrid);
}

TEST(ScenarioGenerator, FlappingRunsForTheWholeTimeWithoutFaults) {
  GeneratorOptions o;
  o.flapping_seconds = 24 * 3600;
  const GeneratedScenario g = GenerateScenario(1, o);
  EXPECT_TRUE(g.json["faults"].empty());
  EXPECT_GT(g.json["events"].size(), 2000u);  // a pull or insert every minute or so, per box
  EXPECT_GT(g.json["events"].back()["at"].get<double>(), 23 * 3600);
  EXPECT_TRUE(virtual_enclosure::LoadScenario(g.json.dump()).ok());
}

}  // namespace
}  // namespace ririzuv::campaign
