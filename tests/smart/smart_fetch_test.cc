/*
 * Checks SmartFetcher passes against a virtual enclosure rig. Each test builds a Scenario,
 * sometimes with injected faults, and runs RunPass for the data or the threshold read over a list
 * of targets. It then compares the SmartStore blocks and word106 codes with the blocks the
 * enclosure builds for each member disk, and checks the command count the pass reports. Some tests
 * wrap the channel's UiPort or DriveIo to change the selection mid-pass or to rewrite reply
 * echoes.
 */
#include "smart/smart_fetch.h"

#include <gtest/gtest.h>

#include "smart/smart_rating.h"
#include "virtual_enclosure/member_disk.h"
#include "virtual_enclosure/rig.h"

namespace ririzuv {
namespace {

using virtual_enclosure::BuildSmartData;
using virtual_enclosure::BuildSmartThresholds;
using virtual_enclosure::DefaultScenario;
using virtual_enclosure::Fault;
using virtual_enclosure::FaultKind;
using virtual_enclosure::Scenario;
using virtual_enclosure::testing::Rig;

// The default set-up: drive 1 with both disks, drive 2 with HDD1 only.
const std::vector<SmartFetchTarget> kDefaultTargets = {
    {.drive = 1, .ports_swapped = false, .present = {true, true}},
    {.drive = 2, .ports_swapped = false, .present = {true, false}},
};

// Both sides are fixed at 512 bytes by their types, so comparing from the two begins covers every
// byte without a length check.
bool Equal(std::span<const uint8_t, 512> a, const std::array<uint8_t, 512>& b) {
  return std::equal(a.begin(), a.end(), b.begin());
}

struct FetchRig {
  // The rig and store members are declared before the fetcher, so they exist when it takes the
  // channel and store. The drive selection is set to 7 here, so a test can check afterwards that a
  // pass left it alone.
  explicit FetchRig(const Scenario& s = DefaultScenario()) : rig(s), fetcher(rig.channel, store) {
    rig.channel.selection().current_drive = 7;
  }
  // Indexed by physical port, not member disk: with the ports swapped, port 1 holds member disk 1,
  // which is why the swapped test reads Disk(1, 1) for store disk 0.
  virtual_enclosure::MemberDisk Disk(unsigned drive, int port) {
    return rig.io.Enclosure(drive)->ports[port];
  }
  Rig rig;
  SmartStore store;
  SmartFetcher fetcher;
};

// Three disks are present: both members of drive 1 and HDD1 of drive 2. Each costs 10 commands, so
// the pass issues 30.
TEST(SmartFetch, DataPassReadsWord106AndTheBlocksOfEveryPresentDisk) {
  FetchRig f;
  f.store.Data(1, 1)[40] = 0x55;  // an absent disk's block is cleared, not left stale
  const SmartPassResult r = f.fetcher.RunPass(kSmartReadData, kDefaultTargets);
  EXPECT_TRUE(r.ok);
  // Per present disk: IDENTIFY and its 4 chunks, the SMART command and its 4 chunks.
  EXPECT_EQ(r.commands, 3 * 10);
  EXPECT_TRUE(Equal(f.store.Data(0, 0), BuildSmartData(f.Disk(1, 0))));
  EXPECT_TRUE(Equal(f.store.Data(0, 1), BuildSmartData(f.Disk(1, 1))));
  EXPECT_TRUE(Equal(f.store.Data(1, 0), BuildSmartData(f.Disk(2, 0))));
  EXPECT_TRUE(std::all_of(f.store.Data(1, 1).begin(), f.store.Data(1, 1).end(),
                          [](uint8_t b) { return b == 0; }));
  // The first index is the target's position in the list and the second is the member disk. Drive
  // 1 HDD1 reports 0x6003 and the other present disks report 0x4000. The absent disk gets the
  // kDiskAbsent code instead of a read value.
  EXPECT_EQ(f.store.word106[0][0], 0x6003u);
  EXPECT_EQ(f.store.word106[0][1], 0x4000u);
  EXPECT_EQ(f.store.word106[1][0], 0x4000u);
  EXPECT_EQ(f.store.word106[1][1], word106_code::kDiskAbsent);
  EXPECT_EQ(f.rig.channel.selection().current_drive.load(), 7) << "the monitor's choice is kept";

  // No threshold pass has run, so the threshold block is still all zero. With word106 at 0x6003,
  // the report comes out Good with 16 rows.
  const SmartReport report = RateSmart(f.store.Data(0, 0), f.store.Thresholds(0, 0), 0x6003);
  EXPECT_EQ(report.verdict_text, " Good ");
  EXPECT_EQ(report.shown_rows, 16);
}

// Store slots follow the member disk even when the ports are swapped. The 99 marker written on
// port 1's first threshold entry must appear in store disk 0's block. A threshold pass writes no
// data bytes, so the whole data buffer stays zero.
TEST(SmartFetch, ThresholdPassAndSwappedPorts) {
  Scenario s = DefaultScenario();
  auto& state = s.drives[1].enclosure.state;
  state.ports_swapped = true;
  state.ports[1].smart[0].threshold = 99;  // port 1 holds member disk 1 now
  FetchRig f(s);
  const std::vector<SmartFetchTarget> targets = {{1, true, {true, true}}};
  const SmartPassResult r = f.fetcher.RunPass(kSmartReadThresholds, targets);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.commands, 2 * 5) << "no IDENTIFY in a threshold pass";
  EXPECT_TRUE(Equal(f.store.Thresholds(0, 0), BuildSmartThresholds(f.Disk(1, 1))));
  EXPECT_EQ(f.store.Thresholds(0, 0)[kSmartFirstEntry + 1], 99);
  EXPECT_TRUE(Equal(f.store.Thresholds(0, 1), BuildSmartThresholds(f.Disk(1, 0))));
  EXPECT_TRUE(
      std::all_of(f.store.data.begin(), f.store.data.end(), [](uint8_t b) { return b == 0; }));
}

// The two extra targets for drives 3 and 4 add no commands: the count stays at the 30 of the
// default targets, and the pass still succeeds.
TEST(SmartFetch, NeverLooksPastTheTwoEnclosuresItHoldsBuffersFor) {
  FetchRig f;
  std::vector<SmartFetchTarget> targets = kDefaultTargets;
  targets.push_back({3, false, {true, true}});
  targets.push_back({4, false, {false, false}});
  const SmartPassResult r = f.fetcher.RunPass(kSmartReadData, targets);
  EXPECT_EQ(r.commands, 30);
  EXPECT_TRUE(r.ok);
}

TEST(SmartFetch, Word106CodesWhenIdentifyFails) {
  struct Case {
    const char* what;
    std::function<void(Scenario&)> set_up;
    uint32_t code;
  };
  // Builds an ATA error on drive 1, port 0, for the IDENTIFY command code, hitting one chunk a
  // given number of times. Chunks are numbered from 1 in 128-byte parts, so chunk 2 covers bytes
  // 128 to 255, where word 106 sits at byte 212.
  auto fault = [](uint8_t chunk, uint32_t times) {
    return [=](Scenario& s) {
      Fault f;
      f.kind = FaultKind::kAtaError;
      f.drive = 1;
      f.ata = 0xEC;
      f.port = 0;
      f.chunk = chunk;
      f.times = times;
      s.faults.push_back(f);
    };
  };
  // Four failures of chunk 2 exhaust the retries, giving kChunkFetchFailed. Three failures leave a
  // fourth try that succeeds, so the real 0x6003 arrives. A failing chunk 3 does not hold word
  // 106, so the code is unaffected. In every case the pass stays ok, because only the SMART read
  // decides it.
  const Case cases[] = {
      {"the disk refuses IDENTIFY",
       [](Scenario& s) { s.drives[1].enclosure.state.ports[0].identify_fails = true; },
       word106_code::kIdentifyFailed},
      {"word 106's chunk fails four times", fault(2, 4), word106_code::kChunkFetchFailed},
      {"word 106's chunk fails three times, then arrives", fault(2, 3), 0x6003},
      {"another chunk fails for good", fault(3, 4), 0x6003},
      {"the reply is withheld",
       [](Scenario& s) {
         Fault f;
         f.kind = FaultKind::kWithholdReply;
         f.drive = 1;
         f.command = 0xB1;
         f.times = 1;
         s.faults.push_back(f);
       },
       word106_code::kIdentifyFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s = DefaultScenario();
    c.set_up(s);
    // A fresh scenario and rig are built for each case, so faults from one case never carry over
    // to the next.
    FetchRig f(s);
    const SmartPassResult r = f.fetcher.RunPass(kSmartReadData, kDefaultTargets);
    EXPECT_EQ(f.store.word106[0][0], c.code);
    // The SMART data is read whatever became of IDENTIFY.
    EXPECT_TRUE(Equal(f.store.Data(0, 0), BuildSmartData(f.Disk(1, 0))));
    EXPECT_TRUE(r.ok);
  }
}

// A permanent SMART READ DATA error on chunk 3 of drive 1 port 1. The block is prefilled with
// 0xAB, so any byte the pass did not write stays visible.
TEST(SmartFetch, AChunkThatKeepsFailingLeavesTheOlderBytesAndFailsThePass) {
  Scenario s = DefaultScenario();
  Fault fault;
  fault.kind = FaultKind::kAtaError;
  fault.drive = 1;
  fault.ata = 0xD0;
  fault.port = 1;
  fault.chunk = 3;
  s.faults.push_back(fault);
  FetchRig f(s);
  std::fill(f.store.Data(0, 1).begin(), f.store.Data(0, 1).end(), 0xAB);
  const SmartPassResult r = f.fetcher.RunPass(kSmartReadData, kDefaultTargets);
  EXPECT_FALSE(r.ok);
  // The failing chunk takes four tries where one would do, adding 3 commands to the usual 30.
  EXPECT_EQ(r.commands, 30 + 3) << "four attempts at the failing chunk";
  const auto fresh = BuildSmartData(f.Disk(1, 1));
  const auto block = f.store.Data(0, 1);
  // Bytes 0 to 255 (chunks 1 and 2) are fresh and bytes 256 to 383 keep the old 0xAB. Chunk 4 is
  // still fetched after chunk 3 is given up, so bytes 384 onward are fresh too.
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 256, fresh.begin()));
  EXPECT_TRUE(
      std::all_of(block.begin() + 256, block.begin() + 384, [](uint8_t b) { return b == 0xAB; }));
  EXPECT_TRUE(std::equal(block.begin() + 384, block.end(), fresh.begin() + 384));
}

TEST(SmartFetch, ASmartCommandThatKeepsFailingSkipsTheDisk) {
  Scenario s = DefaultScenario();
  Fault fault;
  fault.kind = FaultKind::kAtaError;
  fault.drive = 2;
  fault.ata = 0xD1;
  // With chunk 0, the fault hits the SMART command itself. Judging by the count below, it is tried
  // four times and then the disk is skipped without fetching any chunk.
  fault.chunk = 0;
  s.faults.push_back(fault);
  FetchRig f(s);
  const SmartPassResult r = f.fetcher.RunPass(kSmartReadThresholds, kDefaultTargets);
  EXPECT_FALSE(r.ok);
  // Drive 1's two disks take 2 * 5 commands, and drive 2's one disk adds four failed tries of the
  // SMART command.
  EXPECT_EQ(r.commands, 2 * 5 + 4);
  EXPECT_TRUE(Equal(f.store.Thresholds(0, 1), BuildSmartThresholds(f.Disk(1, 1))));
  EXPECT_EQ(f.store.Thresholds(1, 0)[2], 0) << "never fetched";
}

// A user who picks another device while the pass lets the window breathe.
class ClickingUi final : public UiPort {
 public:
  void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
  void SetStatusPanel(int, std::string_view) override {}
  // Each time events are pumped during a pass, this moves the selection to drive 2, like a user
  // clicking. It does nothing until a test sets selection.
  void ProcessPendingEvents() override {
    if (selection) selection->current_drive = 2;
  }
  DriveSelection* selection = nullptr;
};

// The raw value 77 makes drive 2's block differ from drive 1's, so a read sent to the wrong drive
// would fail the equality checks. Both enclosures still land in their own slots. The selection the
// user made during the pass is left at 2.
TEST(SmartFetch, ASelectionChangedDuringThePassDoesNotRedirectIt) {
  Scenario s = DefaultScenario();
  s.drives[2].enclosure.state.ports[0].smart[0].raw = 77;  // tell the enclosures apart
  FetchRig f(s);
  ClickingUi ui;
  // A second channel over the same rig io and clock, but with the clicking UI. The fetcher built
  // on it fills f.store, which the checks below read.
  ControllerChannel channel(f.rig.io, f.rig.clock, ui);
  ui.selection = &channel.selection();
  SmartFetcher fetcher(channel, f.store);
  ASSERT_TRUE(fetcher.RunPass(kSmartReadData, kDefaultTargets).ok);
  EXPECT_TRUE(Equal(f.store.Data(0, 0), BuildSmartData(f.Disk(1, 0))));
  EXPECT_TRUE(Equal(f.store.Data(1, 0), BuildSmartData(f.Disk(2, 0))));
  EXPECT_EQ(channel.selection().current_drive.load(), 2) << "the user's choice stands";
}

// Rewrites the echo bytes of relay replies as a confused bridge might: the reply to `opcode` for
// `ata` comes back naming `wrong_ata`.
class EchoTamperIo final : public DriveIo {
 public:
  EchoTamperIo(DriveIo& inner, uint8_t opcode, uint8_t ata, uint8_t wrong_ata)
      : inner_(inner), opcode_(opcode), ata_(ata), wrong_ata_(wrong_ata) {}
  DriveOpenResult Open(unsigned drive, DriveAccess access) override {
    return inner_.Open(drive, access);
  }
  // Forwards every call unchanged. Only on a successful read of LBA 17 whose byte 76 matches the
  // opcode and byte 77 matches the ATA code is byte 77 rewritten to the wrong code.
  bool Execute(int handle, const ScsiCommand& command, std::span<uint8_t> data) override {
    const bool ok = inner_.Execute(handle, command, data);
    if (ok && command.lba() == 17 && data[76] == opcode_ && data[77] == ata_) data[77] = wrong_ata_;
    return ok;
  }
  void Close(int handle) override { inner_.Close(handle); }

 private:
  DriveIo& inner_;
  uint8_t opcode_, ata_, wrong_ata_;
};

// The code stored in word106 joins the reply's opcode and the wrong echo: 0xB1 with 0xD0 gives
// 0xB1D0.
TEST(SmartFetch, Word106CodeCarriesTheEchoOfAReplyThatAnswersSomethingElse) {
  struct Case {
    uint8_t opcode;
    uint32_t code;
    int commands;  // for the tampered disk
  };
  // The IDENTIFY command's reply: no chunk is fetched. A chunk's reply: four tries for each.
  for (const Case c : {Case{0xB1, 0xB1D0, 1 + 5}, Case{0xB2, 0xB2D0, 1 + 16 + 5}}) {
    virtual_enclosure::testing::Rig rig;
    EchoTamperIo io(rig.io, c.opcode, 0xEC, 0xD0);
    ControllerChannel channel(io, rig.clock, rig.ui);
    SmartStore store;
    SmartFetcher fetcher(channel, store);
    // Only HDD1 of drive 2 is targeted, so the command counts cover a single disk.
    const std::vector<SmartFetchTarget> targets = {{2, false, {true, false}}};
    const SmartPassResult r = fetcher.RunPass(kSmartReadData, targets);
    EXPECT_EQ(store.word106[0][0], c.code);
    EXPECT_EQ(r.commands, c.commands);
    EXPECT_TRUE(r.ok) << "the SMART data itself arrived";
  }
}

}  // namespace
}  // namespace ririzuv
