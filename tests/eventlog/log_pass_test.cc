// The log pass on the virtual enclosure, driven through the monitor's hooks with the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "eventlog/log_rig.h"
#include "eventlog/log_texts.h"
#include "virtual_enclosure/scenario.h"

namespace ririzuv::eventlog {
namespace {

namespace ve = virtual_enclosure;
using testing::LogRig;
using Lines = std::vector<std::string>;

// The 83-dash separator that frames each run of information blocks; every expected full log below
// opens and closes with it.
const std::string kDash(83, '-');

// The information blocks of the default set-up, as the first pass writes them.
const Lines kDefaultBlocks = {
    "Device1 information :",
    "Model# Virtual Dual Bay RAID",
    "Mirroring(RAID1), F/W Rev. 140520.1",
    "Configured Capacity : 931 GB(1953525168 Sectors)",
    "  HDD1 is present.(SATA)00",
    "    Model no.: VD-2000 Virtual Disk",
    "    Serial no.: \"VDSN2000A0001       \"",
    "    Capacity : 931 GB(1953525168 Sectors)",
    "  HDD2 is present.(SATA)00",
    "    Model no.: VD-2000 Virtual Disk",
    "    Serial no.: \"VDSN2000A0002       \"",
    "    Capacity : 931 GB(1953525168 Sectors)",
    "Device2 information :",
    "Model# VIRTENCLDual Bay",
    "JBOD, F/W Rev. 131105.2",
    "Configured Capacity : 465 GB(976773168 Sectors)",
    "  HDD1 is present.(SATA)00",
    "    Model no.: VD-1000 Virtual Disk",
    "    Serial no.: \"VDSN1000B0001       \"",
    "    Capacity : 465 GB(976773168 Sectors)",
    "  HDD2 is absent. FF",
};

// Flattens the parts in order, so an expected log can be spelled as dash and banner, then blocks,
// then dash; an empty part adds nothing.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(LogPassTest, StartWithoutAFileBeginsItWithTheBannerAndTheInformationBlocks) {
  LogRig rig;
  rig.Start();
  // The banner ends with the manual clock's UTC stamp at the first poll, in the calendar's
  // %Y/%m/%d %H:%M:%S form.
  const std::string banner = "RIRI ZUV v0.50.11-4c_Backup has started from 2026/12/01 00:00:02";
  const Lines expected = Concat({{kDash, banner}, kDefaultBlocks, {kDash}});
  EXPECT_EQ(rig.Lines(), expected);
  // The file is named by the UTC date in yymmdd form plus ".log", so 2026/12/01 gives 261201.log.
  ASSERT_EQ(rig.store->files.count("261201.log"), 1u);
  // The saved text is the in-memory lines joined, so after the first pass the file and LogLines()
  // agree exactly.
  EXPECT_EQ(rig.store->files["261201.log"], JoinLogLines(expected));

  // Passes that change nothing touch no file.
  const int saves = rig.store->saves;
  // Each Poll moves the clock 5 s on; empty results together with an unchanged save count show
  // that an idle pass neither adds lines nor rewrites the file.
  EXPECT_TRUE(rig.Poll().empty());
  EXPECT_TRUE(rig.Poll().empty());
  EXPECT_EQ(rig.store->saves, saves);
}

TEST(LogPassTest, StartWithAFileOfTheDayKeepsItsLinesAndAppends) {
  LogRig rig;
  // An existing day file with CRLF breaks and an 8-bit byte must come back line by line, byte for
  // byte, ahead of the new session.
  rig.store->files["261201.log"] = "earlier line\r\nsecond\xE9 line\r\n";
  rig.Start();
  const Lines& lines = rig.Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
            (Lines{"earlier line", "second\xE9 line", kDash,
                   "RIRI ZUV v0.50.11-4c_Backup has started from 2026/12/01 00:00:02"}));
  // Two old lines, dash and banner, then the 21 default block lines and a closing dash: 4 + 21 + 1
  // = 26.
  EXPECT_EQ(lines.size(), 4 + kDefaultBlocks.size() + 1);
}

TEST(LogPassTest, ANewDayStartsANewFileWithADashLineAndTheBlocks) {
  LogRig rig;
  rig.Start();
  const std::string first_day = rig.store->files["261201.log"];
  // Twenty-four hours later the date is 2026/12/02, so the pass starts a fresh in-memory log; Poll
  // sees the count shrink and returns the whole new log, which has a dash but no banner.
  rig.Poll(std::chrono::hours(24));
  EXPECT_EQ(rig.Lines(), Concat({{kDash}, kDefaultBlocks, {kDash}}));
  EXPECT_EQ(rig.store->files["261202.log"], JoinLogLines(rig.Lines()));
  // The earlier day's file is not touched once the log has moved to the new day.
  EXPECT_EQ(rig.store->files["261201.log"], first_day);
}

TEST(LogPassTest, MemberChangesAreLoggedByTheirFinalState) {
  LogRig rig;
  rig.Start();
  // Pulled and put back between two polls: only the insertion is seen.
  rig.rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    s.ports[1].state = ve::port_state::kAbsent;
    s.ports[1].state = ve::port_state::kInserted;
  });
  Lines added = rig.Poll();
  EXPECT_EQ(added, Lines{"D1 HDD2 was inserted, 06" + rig.Stamp()});

  // Port 0 goes absent and port 1 becomes present in one update; the pass logs the removal first,
  // then the initialisation followed by the disk's detail lines, indented two spaces rather than
  // the four used in the blocks.
  rig.rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    s.ports[0].state = ve::port_state::kAbsent;
    s.ports[1].state = ve::port_state::kPresent;
  });
  added = rig.Poll();
  const std::string t = rig.Stamp();
  EXPECT_EQ(added,
            (Lines{"D1 HDD1 was removed, FF" + t, "D1 HDD2 was initialized, (SATA), 00" + t,
                   "  Model no.: VD-2000 Virtual Disk", "  Serial no.: \"VDSN2000A0002       \"",
                   "  Capacity : 931 GB(1953525168 Sectors)"}));

  rig.rig.io.UpdateEnclosure(
      1, [](ve::EnclosureState& s) { s.ports[0].state = ve::port_state::kTooSmall; });
  added = rig.Poll();
  // A too-small disk gives a failure line with its reason and then three detail lines, four in
  // all.
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(added[0], "D1 HDD1 was failed, Capacity too small.09" + rig.Stamp());
  EXPECT_EQ(added[1], "  Model no.: VD-2000 Virtual Disk");
}

struct FinishCase {
  // The percentage the log last showed before the rebuild ended.
  int last_logged;
  std::string end_line;  // after "D1 "
};

class RebuildEndTest : public ::testing::TestWithParam<FinishCase> {};

TEST_P(RebuildEndTest, OnlyAFinishFromNinetyNineIsDone) {
  LogRig rig;
  rig.Start();
  const int at = GetParam().last_logged;
  rig.rig.io.UpdateEnclosure(1, [at](ve::EnclosureState& s) {
    // Rate 0 leaves the progress at the case's value, so the poll after the first one finds
    // nothing new to log.
    s.rebuild = {.active = true, .port = 1, .progress = static_cast<double>(at), .rate = 0};
    s.ports[1].state = ve::port_state::kRebuilding;
  });
  Lines added = rig.Poll();
  // The progress line names the source disk, then the target disk, then the percentage.
  EXPECT_EQ(added, Lines{"D1 HDD1 --> HDD2 " + std::to_string(at) + "%, " + rig.Stamp()});
  EXPECT_TRUE(rig.Poll().empty());  // same progress, nothing new

  // Finished before the next poll.
  rig.rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    // The rebuild ends between polls with no further progress report, so the writer only knows the
    // last percentage it logged.
    s.rebuild.active = false;
    s.ports[1].state = ve::port_state::kPresent;
  });
  added = rig.Poll();
  // From 42 the end is worded as both disks OK; only from 99 is it worded as Done.
  EXPECT_EQ(added, Lines{"D1 " + GetParam().end_line + rig.Stamp()});
  EXPECT_TRUE(rig.Poll().empty());
}

// The two cases: ending below 99 and ending at 99.
INSTANTIATE_TEST_SUITE_P(LastProgress, RebuildEndTest,
                         ::testing::Values(FinishCase{42, "HDD1 OK, HDD2 OK, "},
                                           FinishCase{99, "HDD1 --> HDD2 Done, "}));

TEST(LogPassTest, BadSectorReportsListTheNewLbasStillInTheRing) {
  LogRig rig;
  rig.Start();
  // Appends `count` consecutive LBAs from `first` to enclosure 2's bad-sector list, with the disk
  // mask this test uses; the list keeps growing across calls.
  auto report = [&](uint32_t first, int count) {
    rig.rig.io.UpdateEnclosure(2, [&](ve::EnclosureState& s) {
      s.bad_sectors.disks = 0x04;
      for (int k = 0; k < count; ++k) s.bad_sectors.lbas.push_back(first + k);
    });
  };
  // LBAs 1000 to 1008 give a header and nine LBA lines, ten in all, the last being 1008.
  report(1000, 9);
  Lines added = rig.Poll();
  ASSERT_EQ(added.size(), 10u);
  EXPECT_EQ(added[0], "D2 HDD1 Bad Sector was found. " + rig.Stamp());
  EXPECT_EQ(added[9], "  LBA: 1008");

  // 3 new of 12: the three new ones.
  report(1009, 3);
  added = rig.Poll();
  EXPECT_EQ(added, (Lines{"D2 HDD1 Bad Sector was found. " + rig.Stamp(), "  LBA: 1009",
                          "  LBA: 1010", "  LBA: 1011"}));
  // With no new LBAs the next pass adds nothing.
  EXPECT_TRUE(rig.Poll().empty());

  // 12 at once on another enclosure: the last ten, the first two are gone from the ring.
  rig.rig.io.UpdateEnclosure(1, [](ve::EnclosureState& s) {
    s.bad_sectors.disks = 0x08;
    for (uint32_t k = 0; k < 12; ++k) s.bad_sectors.lbas.push_back(500 + k);
  });
  added = rig.Poll();
  ASSERT_EQ(added.size(), 11u);
  EXPECT_EQ(added[0], "D1 HDD2 Bad Sector was found. " + rig.Stamp());
  EXPECT_EQ(added[1], "  LBA: 502");
  EXPECT_EQ(added[10], "  LBA: 511");
}

TEST(LogPassTest, ARemovedEnclosureIsWordedWithTheStampAndFollowedByTheBlocks) {
  // Product kind 0, which the gate cases below show lets events reach the alarms.
  LogRig rig(0);
  rig.Start();
  // Detaching enclosure 2 and redetecting makes the detection compare against the old list, where
  // Device2 still appears.
  rig.rig.io.SetAttached(2, false);
  rig.Redetect();
  // The detection raised the RAID system fail event for Device2 from the old list.
  EXPECT_EQ(rig.alarms().MailEventNumber, kRaidSystemFail);
  EXPECT_EQ(rig.alarms().EventDescription[0], "Device2 RAID system fail.");
  // Entry 0 holds the event line and entry 2 holds the removed enclosure's model line, as in the
  // information block.
  EXPECT_EQ(rig.alarms().EventDescription[2], "Model# VIRTENCLDual Bay");

  const Lines added = rig.Poll();
  const std::string t = rig.Stamp();
  // The first 12 default lines are Device1's block, the only one left after the removal.
  const Lines device1(kDefaultBlocks.begin(), kDefaultBlocks.begin() + 12);
  // The removal and the change note carry the same stamp, and only the remaining device is
  // described.
  EXPECT_EQ(added, Concat({{kDash, "D2 Device was removed." + t, "    Device had changed." + t},
                           device1,
                           {kDash}}));
  // Writing the change lines uses them up and clears the flag, so the next pass does not repeat
  // them.
  EXPECT_TRUE(rig.log->changes().DeviceChangeLines.empty());
  EXPECT_EQ(rig.log->changes().DeviceChangeFlag, 0);
}

// An enclosure found by a detection may miss the pass right after it (here it does not answer
// that poll), and its block cannot follow the "found" line there. It is written once the
// enclosure first answers, and only once.
TEST(LogPassTest, AFoundEnclosureIsDescribedOnceItFirstAnswers) {
  LogRig rig;
  rig.Start();
  // Removing enclosure 2 and polling once logs its removal, so the later detection reports it as
  // new.
  rig.rig.io.SetAttached(2, false);
  rig.Redetect();
  rig.Poll();
  rig.rig.io.SetAttached(2, true);
  rig.Redetect();
  const Lines device1(kDefaultBlocks.begin(), kDefaultBlocks.begin() + 12);
  const Lines device2(kDefaultBlocks.begin() + 12, kDefaultBlocks.end());
  // Enclosure 2 stays silent at the pass right after the detection, so that pass can describe only
  // Device1.
  rig.rig.io.SetAnswering(2, false);
  Lines added = rig.Poll();
  rig.rig.io.SetAnswering(2, true);
  // Zero seconds keeps the clock at the failed pass's time, so Stamp() still matches the lines
  // that pass wrote.
  rig.Poll(std::chrono::seconds(0));  // the poll after a failed one skips the enclosure
  const std::string t = rig.Stamp();
  EXPECT_EQ(added, Concat({{kDash, "D2 New Device was found." + t, "    Device had changed." + t},
                           device1,
                           {kDash}}));
  // The first pass in which enclosure 2 answers adds its block and a closing dash, with no opening
  // dash.
  EXPECT_EQ(rig.Poll(), Concat({device2, {kDash}}));

  // Described once: later passes add nothing while nothing changes, and a change is a line.
  EXPECT_TRUE(rig.Poll().empty());
  // Once the enclosure has been described, a change to it is logged as a single line, like any
  // other member change.
  rig.rig.io.UpdateEnclosure(
      2, [](ve::EnclosureState& s) { s.ports[0].state = ve::port_state::kAbsent; });
  added = rig.Poll();
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0], "D2 HDD1 was removed, FF" + rig.Stamp());
}

struct GateCase {
  // The product kind passed to LogRig.
  uint8_t product_kind;
  // Written to the alarms' DontSendMask before Start.
  uint8_t dont_send_mask;
  // Whether a removal should set the send request and the hard disk fail event.
  bool mailed;
};

class HardDiskEventGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(HardDiskEventGateTest, ARemovalRaisesTheHardDiskEventOnlyWhereItMayBeMailed) {
  const GateCase& c = GetParam();
  LogRig rig(c.product_kind);
  rig.alarms().DontSendMask = c.dont_send_mask;
  rig.Start();
  rig.rig.io.UpdateEnclosure(
      1, [](ve::EnclosureState& s) { s.ports[0].state = ve::port_state::kAbsent; });
  const Lines added = rig.Poll();
  // The removal line is written whatever the gate decides.
  EXPECT_EQ(added, Lines{"D1 HDD1 was removed, FF" + rig.Stamp()});  // logged either way
  EXPECT_EQ(rig.rig.monitor.flags.MailRequest.load() & kMailRequestSendEvent,
            c.mailed ? kMailRequestSendEvent : 0);
  EXPECT_EQ(rig.alarms().MailEventNumber, c.mailed ? kHardDiskFail : 0);
  if (c.mailed) {
    // The description opens with the event line, and entry 5 is the absent disk's block line,
    // trailing space included.
    EXPECT_EQ(rig.alarms().EventDescription[0], "Device1 P0 Hard Disk Drive fail.");
    // Tests the firmware image loader against an in-memory ImageFile, a recording UI and a
    // recording upgrade view. Each Loader hands bytes built by MakeTestImage to LoadFirmwareImage
    // together with a target whose identification bytes carry the controller's version code and
    // product code. The test then reads back the message boxes shown, the panel texts, the view's
    // file name and width, and whether the image stayed loaded. The cases cover the byte-sum
    // checksum text, header checks that stop at the first failure, the product-code comparison and
    // its version gate, short headers for both bridge kinds, open and size failures, and bounded
    // retries of unreadable bytes. A final test opens real files through MakeDiskImageFile to show
    // which kinds of path it accepts.
    EXPECT_EQ(rig.alarms().EventDescription[5], "  HDD1 is absent. ");
  } else {
    EXPECT_TRUE(rig.alarms().EventDescription.empty());
  }
  // Still absent at the next pass: no second event.
  rig.rig.monitor.flags.MailRequest = 0;
  rig.Poll();
  EXPECT_EQ(rig.rig.monitor.flags.MailRequest.load(), 0);
}

// Kind 4 never mails; kind 0 mails with mask 0 and with 0x0E, which leaves bit 0x01 clear, but not
// with 0x01.
INSTANTIATE_TEST_SUITE_P(KindsAndMasks, HardDiskEventGateTest,
                         ::testing::Values(GateCase{4, 0, false}, GateCase{0, 0, true},
                                           GateCase{0, 0x01, false}, GateCase{0, 0x0E, true}));

TEST(LogPassTest, AFailedSaveIsReportedOnceAndRetriedAtTheNextPass) {
  LogRig rig;
  std::vector<std::string> reports;
  // Collects every save-problem report so the test can count them.
  rig.log->writer().set_on_save_problem([&](const std::string& r) { reports.push_back(r); });
  rig.store->fail_saves = true;
  rig.Start();
  rig.Poll();
  rig.Poll();
  // Three saves fail (at Start and at each of two polls), yet the problem is reported only once.
  EXPECT_EQ(reports, Lines{"Log file 261201.log not saved: No space left on device"});
  EXPECT_EQ(rig.log->writer().save_failures(), 3);
  // The lines were kept, not started over at every pass.
  EXPECT_EQ(rig.Lines().size(), 2 + kDefaultBlocks.size() + 1);

  rig.store->fail_saves = false;
  // This pass changes nothing, but the unsaved lines are written now that saves succeed.
  rig.Poll();  // nothing changed, but the file is still owed
  EXPECT_EQ(rig.store->files["261201.log"], JoinLogLines(rig.Lines()));
}

TEST(LogPassTest, AnUnreadableDayFileIsKeptAndTheLogGoesBesideIt) {
  LogRig rig;
  rig.store->files["261201.log"] = "precious\r\n";
  // The day file exists but cannot be loaded; Exists is still true, so it is not treated as
  // missing.
  rig.store->unreadable.insert("261201.log");
  rig.Start();
  EXPECT_EQ(rig.store->files["261201.log"], "precious\r\n");
  // The log goes to the first free side name beside it, and the unreadable file keeps its
  // contents.
  EXPECT_EQ(rig.log->writer().file_name(), "261201-2.log");
  EXPECT_EQ(rig.store->files["261201-2.log"], JoinLogLines(rig.Lines()));
  rig.rig.io.UpdateEnclosure(
      1, [](ve::EnclosureState& s) { s.ports[0].state = ve::port_state::kAbsent; });
  rig.Poll();
  EXPECT_EQ(rig.store->files["261201.log"], "precious\r\n");
  EXPECT_EQ(rig.store->files["261201-2.log"], JoinLogLines(rig.Lines()));

  // A restart the same day continues the side file after the earlier session's lines.
  const std::string earlier = rig.store->files["261201-2.log"];
  // A second rig over a copy of the first rig's store stands in for a restart on the same day.
  LogRig again;
  again.store->files = rig.store->files;
  again.store->unreadable = rig.store->unreadable;
  again.Start();
  EXPECT_EQ(again.log->writer().file_name(), "261201-2.log");
  // The side file is loaded and appended to, so the earlier session's text stays as its prefix.
  EXPECT_TRUE(again.store->files["261201-2.log"].starts_with(earlier));
  EXPECT_GT(again.store->files["261201-2.log"].size(), earlier.size());

  // A side file that cannot be read either is passed over, not rewritten.
  LogRig third;
  third.store->files = again.store->files;
  // With both the day file and the first side file unreadable, the next name "-3" is used.
  third.store->unreadable = {"261201.log", "261201-2.log"};
  third.Start();
  EXPECT_EQ(third.log->writer().file_name(), "261201-3.log");
  // The unreadable side file is left exactly as it was.
  EXPECT_EQ(third.store->files["261201-2.log"], again.store->files["261201-2.log"]);
  EXPECT_EQ(third.store->files["261201-3.log"], JoinLogLines(third.Lines()));
}

TEST(LogPassTest, AProcessThatDoesNotOwnTheFolderKeepsTheLogInMemoryOnly) {
  LogRig rig;
  std::vector<std::string> reports;
  // Writing is refused with a reason; that reason is what the save-problem callback receives.
  rig.log->writer().set_may_write(false, "not ours");
  rig.log->writer().set_on_save_problem([&](const std::string& r) { reports.push_back(r); });
  rig.Start();
  rig.rig.io.UpdateEnclosure(
      1, [](ve::EnclosureState& s) { s.ports[0].state = ve::port_state::kAbsent; });
  rig.Poll();
  EXPECT_TRUE(rig.store->files.empty());
  // Banner, dash, 21 block lines, closing dash and the removal line: 25 lines, all kept in memory
  // only.
  EXPECT_EQ(rig.Lines().size(), 2 + kDefaultBlocks.size() + 1 + 1);
  // The refusal is reported once, although both the start pass and the poll wanted to save.
  EXPECT_EQ(reports, Lines{"not ours"});
}

struct ScenarioCase {
  const char* file;
  // Empty when the scenario should add nothing after start-up.
  Lines after_start;  // the lines the polls add, time stamps cut off
};

class ScenarioFileTest : public ::testing::TestWithParam<ScenarioCase> {};

// The example scenarios, run for 30 s of polls every 5 s.
TEST_P(ScenarioFileTest, LogsWhatTheScenarioPromises) {
  // The folder comes from the RIRIZUV_SCENARIOS_DIR macro, joined to the case's file name.
  const ve::ScenarioResult loaded =
      ve::LoadScenarioFile(std::string(RIRIZUV_SCENARIOS_DIR "/") + GetParam().file);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  // Kind 4, with the loaded scenario in place of the default set-up.
  LogRig rig(4, loaded.scenario);
  rig.Start();
  // Lines from start-up are skipped; only what the six polls add is compared.
  const size_t started = rig.Lines().size();
  // Six polls, 5 s apart, cover the 30 s of the scenario.
  for (int poll = 0; poll < 6; ++poll) rig.Poll();
  // Only the seconds of the trailing stamp vary within this first minute of the day, so the stamp
  // is replaced by "T" before comparing.
  const std::regex stamp("2026/12/01 00:00:[0-9]{2}$");
  Lines added;
  for (size_t i = started; i < rig.Lines().size(); ++i) {
    added.push_back(std::regex_replace(rig.Lines()[i], stamp, "T"));
  }
  EXPECT_EQ(added, GetParam().after_start);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ScenarioFileTest,
    ::testing::Values(ScenarioCase{"rebuild-ends-at-99.json", {"D1 HDD1 --> HDD2 Done, T"}},
                      ScenarioCase{"rebuild-jumps-to-done.json", {"D1 HDD1 OK, HDD2 OK, T"}},
                      ScenarioCase{"disk-reinserted.json", {"D1 HDD2 was inserted, 06T"}},
                      ScenarioCase{"bad-sectors.json",
                                   {"D2 HDD1 Bad Sector was found. T", "  LBA: 1000", "  LBA: 1001",
                                    "  LBA: 1002", "  LBA: 1003", "  LBA: 1004", "  LBA: 1005",
                                    "  LBA: 1006", "  LBA: 1007", "  LBA: 1008",
                                    "D2 HDD1 Bad Sector was found. T", "  LBA: 1009", "  LBA: 1010",
                                    "  LBA: 1011"}}),
    [](const auto& info) {
      // Test names allow only letters, digits and underscores, so "rebuild-ends-at-99.json"
      // becomes "rebuild_ends_at_99" by cutting at the first dot and turning each dash into an
      // underscore.
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace ririzuv::eventlog
