// The SMART scenario keys of the virtual enclosure, seen through the fetch and the rating.
#include <gtest/gtest.h>

#include "smart/smart_fetch.h"
#include "smart/smart_rating.h"
#include "virtual_enclosure/rig.h"

namespace ririzuv {
namespace {

using virtual_enclosure::LoadScenario;
using virtual_enclosure::testing::Rig;

// Drive 1 is an enclosure with its ports swapped. Its HDD1 starts with attribute 197 at raw 8 and
// an extra id 230. Updates arrive at 61 s (197 rises to 300) and at 122 s (id 5 drops below its
// threshold). An IDENTIFY error on HDD2 chunk 2 never clears.
constexpr char kGrowingPendingSectors[] = R"({
  "drives": [{"drive": 1, "kind": "enclosure", "port_order": "swapped",
              "members": [{"hdd": 1, "smart": [{"id": 197, "raw": 8}, {"id": 230, "value": 100}]},
                          {"hdd": 2}]}],
  "events": [
    {"at": 61, "type": "smart_update", "drive": 1, "hdd": 1, "smart": [{"id": 197, "raw": 300}]},
    {"at": 122, "type": "smart_update", "drive": 1, "hdd": 1,
     "smart": [{"id": 5, "worst": 20, "threshold": 36}]}
  ],
  "faults": [{"type": "ata_error", "drive": 1, "ata": "identify", "hdd": 2, "chunk": 2}]
})";

TEST(SmartScenario, AttributesChangeOverTimeAndRelayFaultsHitTheNamedDisk) {
  const auto loaded = LoadScenario(kGrowingPendingSectors);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  Rig rig(loaded.scenario);
  SmartStore store;
  SmartFetcher fetcher(rig.channel, store);
  const std::vector<SmartFetchTarget> targets = {{1, true, {true, true}}};
  // Runs a threshold pass and then a data pass, and rates HDD1 of the first enclosure from the
  // refreshed store, so each call reflects the clock's current time.
  auto rate = [&] {
    EXPECT_TRUE(fetcher.RunPass(kSmartReadThresholds, targets).ok);
    EXPECT_TRUE(fetcher.RunPass(kSmartReadData, targets).ok);
    return RateSmart(store.Data(0, 0), store.Thresholds(0, 0), store.word106[0][0]);
  };

  // 197 with raw 8 gives a Warning. Id 230 is not in the starting table, so it appears last as E6.
  SmartReport r = rate();
  EXPECT_EQ(r.verdict, SmartVerdict::kWarning);
  EXPECT_EQ(r.attributes.back().label, "E6-GMR Head Amplitude") << "a new id is appended";
  EXPECT_EQ(store.word106[0][1], word106_code::kChunkFetchFailed) << "HDD2 sits on port 0";
  EXPECT_EQ(store.word106[0][0], 0x4000u);

  // Advancing 61 s reaches the first event, so 197, at position 13, now reads 300. It is still
  // only an alert.
  rig.clock.Advance(std::chrono::seconds(61));
  r = rate();
  EXPECT_EQ(r.attributes[13].raw, 300u);
  EXPECT_EQ(r.verdict, SmartVerdict::kWarning);

  // The total of 122 s reaches the second event. Id 5 with worst 20 against threshold 36 turns the
  // verdict to Error.
  rig.clock.Advance(std::chrono::seconds(61));
  r = rate();
  EXPECT_EQ(r.verdict, SmartVerdict::kError);
  EXPECT_EQ(r.attributes[3].reason, "worst 20 below threshold 36");
}

// Each bad file must produce a loader error containing the phrase that names its fault. The faults
// are: an update without a smart list, attribute id 0, chunk 5, an unknown ATA name, and a relay
// fault on a plain disk.
TEST(SmartScenario, BadKeysAreReportedWithTheirPlace) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"drives": [{"drive": 1, "kind": "enclosure"}],
           "events": [{"at": 1, "type": "smart_update", "drive": 1, "hdd": 1}]})",
       "needs \"smart\""},
      {R"({"drives": [{"drive": 1, "kind": "enclosure",
           "members": [{"hdd": 1, "smart": [{"id": 0, "raw": 1}]}]}]})",
       "attribute ids start at 1"},
      {R"({"drives": [{"drive": 1, "kind": "enclosure"}],
           "faults": [{"type": "ata_error", "drive": 1, "chunk": 5}]})",
       "at most 4"},
      {R"({"drives": [{"drive": 1, "kind": "enclosure"}],
           "faults": [{"type": "ata_error", "drive": 1, "ata": "format"}]})",
       "unknown value \"format\""},
      {R"({"drives": [{"drive": 1, "kind": "disk"}],
           "faults": [{"type": "ata_error", "drive": 1}]})",
       "not an enclosure"},
  };
  for (const auto& c : cases) {
    const auto r = LoadScenario(c.json);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace ririzuv
