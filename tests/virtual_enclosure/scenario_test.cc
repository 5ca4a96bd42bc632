// Scenarios: the JSON form with its error reports, the shipped examples, and scripted events and
// faults as time passes on the manual clock.
#include "virtual_enclosure/scenario.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/temp_folder.h"
#include "virtual_enclosure/rig.h"

namespace ririzuv::virtual_enclosure {
namespace {

using testing::BigEndian;
using testing::IsReply;
using testing::Rig;
using namespace std::chrono_literals;

// Builds a path into the directory of shipped example scenarios.
std::string ExamplePath(const std::string& name) {
  return std::string(RIRIZUV_SCENARIO_DIR) + "/" + name;
}

// A parse failure fails the test with the loader's message, but the scenario is still returned so
// the test can continue.
Scenario Load(const std::string& text) {
  ScenarioResult r = LoadScenario(text);
  EXPECT_TRUE(r.ok()) << r.error;
  return r.scenario;
}

TEST(ScenarioTest, DefaultHasADiskAMirrorAndAHalfEmptyJbod) {
  const Scenario s = DefaultScenario();
  EXPECT_EQ(s.drives[0].kind, DriveKind::kDisk);
  const EnclosureState& mirror = s.drives[1].enclosure.state;
  EXPECT_EQ(s.drives[1].kind, DriveKind::kEnclosure);
  EXPECT_EQ(mirror.bridge_kind, 0);
  EXPECT_EQ(mirror.array_mode, array_mode::kMirroring);
  EXPECT_EQ(mirror.ports[0].capacity, 1953525168u);
  EXPECT_EQ(mirror.ports[1].state, port_state::kPresent);
  const EnclosureState& jbod = s.drives[2].enclosure.state;
  EXPECT_EQ(jbod.array_mode, array_mode::kJbod);
  EXPECT_EQ(jbod.ports[0].capacity, 976773168u);
  EXPECT_EQ(jbod.ports[1].state, port_state::kAbsent);
  // Drives 3 up to kVirtualDriveCount − 1 are absent by default.
  for (unsigned k = 3; k < kVirtualDriveCount; ++k) EXPECT_EQ(s.drives[k].kind, DriveKind::kAbsent);
}

// Every .json file there must load, and at least four must exist, so an empty or wrong directory
// cannot pass unnoticed.
TEST(ScenarioTest, ShippedExamplesLoad) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(RIRIZUV_SCENARIO_DIR)) {
    if (entry.path().extension() != ".json") continue;
    const ScenarioResult r = LoadScenarioFile(entry.path().string());
    EXPECT_TRUE(r.ok()) << r.error;
    ++count;
  }
  EXPECT_GE(count, 4);
}

TEST(ScenarioTest, JsonFieldsReachTheEnclosure) {
  const Scenario s = Load(R"({
    "drives": [{
      "drive": 3, "kind": "enclosure", "bridge_kind": 1, "port_order": "swapped",
      "firmware_revision": "ABCDEFGH", "array_mode": "striping", "flash_type": "0x2A",
      "members": [
        {"hdd": 1, "model": "M1", "serial": "S1", "capacity": 1000},
        {"port": 0, "state": "too_small", "capacity": 600, "smart": [{"id": 5, "raw": 3}]}
      ]
    }]
  })");
  const DriveSetup& d = s.drives[3];
  const EnclosureState& e = d.enclosure.state;
  EXPECT_EQ(e.bridge_kind, 1);
  EXPECT_TRUE(e.ports_swapped);
  // "ABCDEFGH" is stored in ATA order, pairs swapped, so its first byte is 'B'.
  EXPECT_EQ(e.firmware_revision[0], 'B');
  EXPECT_EQ(e.array_mode, array_mode::kStriping);
  EXPECT_EQ(d.enclosure.flash_type, 0x2A);
  // "hdd" names a disk by number and is placed according to the port order, while "port" names the
  // port directly.
  EXPECT_EQ(e.ports[1].model, "M1") << "HDD1 sits on port 1 when the ports are swapped";
  EXPECT_EQ(e.ports[0].state, port_state::kTooSmall);
  const auto reallocated = std::find_if(e.ports[0].smart.begin(), e.ports[0].smart.end(),
                                        [](const SmartAttribute& a) { return a.id == 5; });
  ASSERT_NE(reallocated, e.ports[0].smart.end());
  EXPECT_EQ(reallocated->raw, 3u);
  EXPECT_EQ(e.configured_capacity, 0u) << "striping over a disk that is not in the array";
}

// Each case pairs broken text with the line prefix its error must start with and a phrase the
// error must contain. The cases cover syntax, unknown keys, bad values by JSON path, range limits,
// cross-field rules, duplicate keys and numbers given where names are required.
TEST(ScenarioTest, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* starts_with;
    const char* mentions;
  };
  const Case cases[] = {
      {"{\n  \"drives\": [\n    {\"drive\": 1,\n     \"kind\": \"disk\",,\n", "line 4:", "JSON"},
      {"{\n  \"drives\": [\n    {\"drive\": 1, \"kind\": \"enclosure\",\n     \"colour\": 3}]}",
       "line 4:", "unknown key \"colour\""},
      {"{\"drives\": [\n {\"drive\": 1, \"kind\": \"enclosure\", \"members\": [\n"
       "   {\"hdd\": 2,\n    \"state\": \"gone\"}]}]}",
       "line 4:", "/drives/0/members/0/state"},
      {"{\"drives\": [{\"drive\": 12, \"kind\": \"disk\"}]}", "line 1:", "at most 9"},
      {"{\"drives\": [{\"drive\": 0, \"kind\": \"disk\"}],\n \"events\": [\n"
       "  {\"at\": 5, \"type\": \"disk_pulled\", \"drive\": 0, \"port\": 1}]}",
       "line 3:", "not an enclosure"},
      {"{\"drives\": [{\"drive\": 1, \"kind\": \"disk\", \"array_mode\": \"jbod\"}]}",
       "line 1:", "belongs to an enclosure"},
      {"{\"faults\": [\n{\"type\": \"latency\", \"drive\": 0}]}", "line 2:", "latency_us"},
      {"{\"events\": [{\"at\": -1, \"type\": \"controller_stop\", \"drive\": 1}]}",
       "line 1:", "/events/0/at"},
      // A number beyond a double's range is a syntax fault, not a crash.
      {"{\"drives\": [\n{\"drive\": 1, \"kind\": \"enclosure\",\n \"flash_type\": 1e999}]}",
       "line 3:", "number overflow"},
      // Duplicate keys: the library would keep the last one and hide the invalid first.
      {"{\"drives\": [{\"drive\": 1, \"kind\": \"enclosure\",\n"
       "  \"array_mode\": \"bogus\",\n  \"array_mode\": \"jbod\"}]}",
       "line 3:", "\"array_mode\" is given twice"},
      {"{\"name\": \"a\",\n \"n\\u0061me\": \"b\"}", "line 2:", "/name"},
      // Numbers where the scenario's own names are expected would be ignored.
      {"{\"drives\": [{\"drive\": 1, \"kind\": 7}]}", "line 1:", "/drives/0/kind"},
      {"{\"drives\": [{\"drive\": 1, \"kind\": \"enclosure\", \"port_order\": 1}]}",
       "line 1:", "\"normal\", \"swapped\""},
      {"{\"drives\": [{\"drive\": 1, \"kind\": \"enclosure\"}],\n"
       " \"events\": [{\"at\": 1, \"type\": 42, \"drive\": 1}]}",
       "line 2:", "/events/0/type"},
      {"{\"faults\": [\n{\"type\": \"0x4D\", \"drive\": 1}]}", "line 2:", "/faults/0/type"},
  };
  for (const Case& c : cases) {
    const ScenarioResult r = LoadScenario(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // rfind from position 0 can only match at the very start, so this is a starts-with check.
    EXPECT_EQ(r.error.rfind(c.starts_with, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
  // A path that cannot be opened is reported as such, not as a parse error.
  const ScenarioResult missing = LoadScenarioFile("/nonexistent/scenario.json");
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
}

// Unlike kind, port_order and event or fault types, array mode and port state still accept raw
// codes, as a number or a hex string.
TEST(ScenarioTest, RawCodesStayAllowedForControllerValues) {
  const Scenario s = Load(
      "{\"drives\": [{\"drive\": 1, \"kind\": \"enclosure\", \"array_mode\": 9,"
      " \"members\": [{\"port\": 0, \"state\": \"0x37\"}]}]}");
  EXPECT_EQ(s.drives[1].enclosure.state.array_mode, 9);
  EXPECT_EQ(s.drives[1].enclosure.state.ports[0].state, 0x37);
}

// Only regular files of a sane size are read: a FIFO would block and /dev/zero never ends.
TEST(ScenarioTest, OnlyRegularFilesOfSaneSizeAreRead) {
  ririzuv::testing::TempFolder folder;
  const std::string fifo = (folder.path() / "pipe.json").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // One byte over kMaxScenarioFileSize, enough to trip the size limit.
  folder.Write("big.json", std::string(kMaxScenarioFileSize + 1, ' '));
  struct Case {
    std::string path;
    const char* mentions;
  };
  const Case cases[] = {
      {folder.path().string(), "is a directory"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {(folder.path() / "big.json").string(), "larger than"},
  };
  for (const Case& c : cases) {
    const ScenarioResult r = LoadScenarioFile(c.path);
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.path << ": " << r.error;
  }
  folder.Write("ok.json", "{\"name\": \"fine\"}");
  const ScenarioResult ok = LoadScenarioFile((folder.path() / "ok.json").string());
  EXPECT_TRUE(ok.ok()) << ok.error;
}

// The example's HDD2 is gone by 20 s. At 19 s its record at 160 still shows state 0, one second
// later it shows 0xFF, and port 0 stays at 0.
TEST(ScenarioTest, PulledDiskDisappearsAtItsTime) {
  const ScenarioResult loaded = LoadScenarioFile(ExamplePath("disk-pulled.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  Rig rig(loaded.scenario);
  rig.clock.Advance(19s);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[160], 0);
  rig.clock.Advance(1s);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[160], 0xFF);
  EXPECT_EQ(rig.reply[84], 0);
}

// progress() returns −1 once byte 84 is no longer 2, the rebuilding state; otherwise it returns
// rebuilt × 100 / total. Starting at 20 %, 40 s later it reads 40 %, so the rate is 0.5 % a
// second, and the remaining 80 % would take 160 s, which the 120 s step passes.
TEST(ScenarioTest, RebuildProgressesAndCompletes) {
  const ScenarioResult loaded = LoadScenarioFile(ExamplePath("rebuild-running.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  Rig rig(loaded.scenario);
  auto progress = [&] {
    EXPECT_EQ(rig.Query(1, 0x15), ControllerResult::kDone);
    if (rig.reply[84] != 2) return -1;
    return static_cast<int>(BigEndian(rig.reply, 119, 5) * 100 / BigEndian(rig.reply, 94, 6));
  };
  EXPECT_EQ(progress(), 20);
  rig.clock.Advance(40s);
  EXPECT_EQ(progress(), 40);
  rig.clock.Advance(120s);
  EXPECT_EQ(progress(), -1) << "done after 160 s";
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[160], 0) << "HDD2 is an ordinary member again";
}

// Events fire when the manual clock reaches their "at" second.
TEST(ScenarioTest, EventsChangeTheEnclosureOverTime) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 1, "kind": "enclosure", "members": [{"port": 0}, {"port": 1}]}],
    "events": [
      {"at": 10, "type": "disk_failed", "drive": 1, "port": 1},
      {"at": 20, "type": "disk_inserted", "drive": 1, "port": 1, "serial": "NEW1"},
      {"at": 25, "type": "rebuild_start", "drive": 1, "port": 1, "rate": 10},
      {"at": 30, "type": "enclosure_detached", "drive": 1},
      {"at": 40, "type": "enclosure_attached", "drive": 1},
      {"at": 50, "type": "controller_stop", "drive": 1},
      {"at": 60, "type": "controller_start", "drive": 1}
    ]})");
  Rig rig(s);
  auto port1 = [&] { return rig.io.Enclosure(1)->ports[1]; };
  rig.clock.Advance(10s);
  EXPECT_EQ(port1().state, port_state::kDropped);
  rig.clock.Advance(10s);
  EXPECT_EQ(port1().state, port_state::kInserted);
  EXPECT_EQ(port1().serial, "NEW1");
  rig.clock.Advance(5s);
  EXPECT_EQ(port1().state, port_state::kRebuilding);
  rig.clock.Advance(5s);
  // At 30 s the enclosure is detached, so opening the drive fails.
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kOpenFailed);
  // The rebuild ran on while detached and finished at 35 s.
  rig.clock.Advance(10s);
  EXPECT_EQ(port1().state, port_state::kPresent);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  rig.clock.Advance(10s);
  // Between controller_stop at 50 s and controller_start at 60 s, frames still arrive but are
  // ignored and counted.
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kNoReply);
  EXPECT_GE(rig.io.Log(1)->frames_ignored, 1u);
  rig.clock.Advance(10s);
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
}

TEST(ScenarioTest, SilentControllerExampleStopsAnswering) {
  const ScenarioResult loaded = LoadScenarioFile(ExamplePath("controller-silent.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  Rig rig(loaded.scenario);
  EXPECT_EQ(rig.Query(1, 0x10), ControllerResult::kDone);
  rig.clock.Advance(30s);
  EXPECT_EQ(rig.Query(1, 0x10), ControllerResult::kNoReply);
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kNoReply);
}

// Bytes 124..125 both zero mark the hybrid board. The example's fan reads 2650 at first, then
// after 120 s it has stopped and the temperature reads 58.
TEST(ScenarioTest, HybridExampleWarmsUpWhenItsFanStops) {
  const ScenarioResult loaded = LoadScenarioFile(ExamplePath("hybrid-schedule.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  Rig rig(loaded.scenario);
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[124] | rig.reply[125], 0);
  EXPECT_EQ(rig.reply[131], 7);
  EXPECT_EQ(BigEndian(rig.reply, 128, 2), 2650u);
  rig.clock.Advance(120s);
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  EXPECT_EQ(BigEndian(rig.reply, 128, 2), 0u);
  EXPECT_EQ(rig.reply[127], 58);
}

// The first fault fails only the first two reads of LBA 17, whatever is read in between. The
// second fails LBA 40 only from 5 s until 6 s, so the reads at 0 s and 6 s pass, for 3 failures in
// all.
TEST(ScenarioTest, ReadFaultsHonourTheirLbaCountAndWindow) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 0, "kind": "disk"}],
    "faults": [
      {"type": "read_error", "drive": 0, "lba": 17, "times": 2},
      {"type": "read_error", "drive": 0, "lba": 40, "from": 5, "until": 6}
    ]})");
  Rig rig(s);
  DriveHandle h = OpenDriveHandle(rig.io, 0);
  std::array<uint8_t, 512> sector{};
  EXPECT_FALSE(ReadSectors(h, 17, sector, 1));
  EXPECT_TRUE(ReadSectors(h, 18, sector, 1));
  EXPECT_FALSE(ReadSectors(h, 17, sector, 1));
  EXPECT_TRUE(ReadSectors(h, 17, sector, 1));
  EXPECT_TRUE(ReadSectors(h, 40, sector, 1));
  rig.clock.Advance(5s);
  EXPECT_FALSE(ReadSectors(h, 40, sector, 1));
  rig.clock.Advance(1s);
  EXPECT_TRUE(ReadSectors(h, 40, sector, 1));
  EXPECT_EQ(rig.io.Stats(0).failed_reads, 3u);
}

// withhold_reply runs the command once without answering it. wrong_status puts 0x37 in the status,
// which the host reports as a bad status. corrupt_signature spoils one reply, so the host sees
// none, and the second 0x10 query is answered normally.
TEST(ScenarioTest, ReplyFaults) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 1, "kind": "enclosure", "members": [{"port": 0}]}],
    "faults": [
      {"type": "withhold_reply", "drive": 1, "command": "0x17", "times": 1},
      {"type": "wrong_status", "drive": 1, "command": "0x15", "status": "0x37"},
      {"type": "corrupt_signature", "drive": 1, "command": "0x10", "times": 1}
    ]})");
  Rig rig(s);
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kNoReply);
  EXPECT_FALSE(rig.io.Log(1)->commands.back().replied) << "executed all the same";
  EXPECT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.Query(1, 0x15), ControllerResult::kBadStatus);
  EXPECT_EQ(rig.Query(1, 0x10), ControllerResult::kNoReply);
  EXPECT_EQ(rig.Query(1, 0x10), ControllerResult::kDone);
}

// Four reads at 250 µs each sleep 1000 µs in total. The read of LBA 9 then adds the fault's 1 s on
// top of its own 250 µs, and the fault is spent after that one use.
TEST(ScenarioTest, LatencyIsSpentOnTheClock) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 0, "kind": "disk", "read_latency_us": 250}],
    "faults": [{"type": "latency", "drive": 0, "lba": 9, "latency_us": 1000000, "times": 1}]})");
  Rig rig(s);
  DriveHandle h = OpenDriveHandle(rig.io, 0);
  std::array<uint8_t, 512> sector{};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ReadSectors(h, 3, sector, 1));
  EXPECT_EQ(rig.clock.Slept(), 1000us);
  ASSERT_TRUE(ReadSectors(h, 9, sector, 1));
  EXPECT_EQ(rig.clock.Slept(), 1000us + 1s + 250us);
}

// Both records start in state 0. Once the clock passes next_backup_s, 30 s, the record at 84 shows
// 1 while the backup runs. At backup_rate 10 the backup ends 10 s later and the record returns to
// 0.
TEST(ScenarioTest, CountdownEndsInABackupOfHdd2ThatEndsByItself) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 1, "kind": "enclosure", "port_order": "swapped",
                "hybrid": {"unit_hours": 1, "period_values": [1, 2, 3], "period": 1,
                           "next_backup_s": 30, "backup_rate": 10},
                "members": [{"hdd": 1}, {"hdd": 2}]}]})");
  Rig rig(s);
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[84], 0);
  EXPECT_EQ(rig.reply[160], 0);

  rig.clock.Advance(31s);  // HDD2 sits on port 0 here: its record is the one being written
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[84], 1);
  EXPECT_EQ(rig.reply[160], 0);
  ASSERT_EQ(rig.Query(1, 0x11), ControllerResult::kDone);
  // The next backup is due a period after this one began: 3630 s, about 3599 s from now.
  EXPECT_EQ(BigEndian(rig.reply, 132, 2), 359u);

  rig.clock.Advance(10s);  // 10 % a second: done
  ASSERT_EQ(rig.Query(1, 0x17), ControllerResult::kDone);
  EXPECT_EQ(rig.reply[84], 0);
}

// With ignores_schedule, sub-command 0x75 still gets a done status, but the period stays 7. A
// backup_rate of 0 is refused at load time.
TEST(ScenarioTest, ControllerThatIgnoresTheScheduleKeepsItsPeriod) {
  const Scenario s = Load(R"({
    "drives": [{"drive": 1, "kind": "enclosure",
                "hybrid": {"period": 7, "ignores_schedule": true}}]})");
  Rig rig(s);
  EXPECT_EQ(rig.Query(1, 0x75), ControllerResult::kDone);
  EXPECT_EQ(rig.io.Enclosure(1)->hybrid.period, 7);
  EXPECT_FALSE(LoadScenario(R"({"drives": [{"drive": 1, "kind": "enclosure",
                                 "hybrid": {"backup_rate": 0}}]})")
                   .ok());
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure

namespace ririzuv::virtual_enclosure {
namespace {

// The port-order bit lives in the revision's third character: a scenario whose revision and
// port order disagree loads, with a warning that says how the revision will read.
TEST(ScenarioWarningsTest, RevisionAndPortOrderThatDisagree) {
  // Each case gives a revision, a port order and the text the warning must quote, or nullptr when
  // the two agree. The third character carries bit 0x10 of identification byte 91. Swapped order
  // clears it, so "140520.1" reads "14 520.1", and normal order sets it, so "14 520.1" reads back
  // "140520.1".
  struct Case {
    const char* revision;
    const char* order;
    const char* reads;  // nullptr: no warning
  };
  for (const Case& c : {Case{"140520.1", "swapped", "14 520.1"}, Case{"140520.1", "normal", nullptr},
                        Case{"14 520.1", "swapped", nullptr}, Case{"14 520.1", "normal", "140520.1"}}) {
    const std::string json = std::string(R"({"drives":[{"drive":1,"kind":"enclosure",)") +
                             R"("firmware_revision":")" + c.revision + R"(","port_order":")" +
                             c.order + R"("}]})";
    const ScenarioResult r = LoadScenario(json);
    ASSERT_TRUE(r.ok()) << r.error;
    if (c.reads == nullptr) {
      EXPECT_TRUE(r.warnings.empty()) << c.revision << " " << c.order;
    } else {
      ASSERT_EQ(r.warnings.size(), 1u) << c.revision << " " << c.order;
      EXPECT_NE(r.warnings[0].find(std::string("will read \"") + c.reads + "\""),
                std::string::npos)
          << r.warnings[0];
    }
  }
}

}  // namespace
}  // namespace ririzuv::virtual_enclosure
