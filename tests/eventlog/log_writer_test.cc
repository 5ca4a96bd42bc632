// The log writer on hand-made records: the scan lines and the rules of the information block that
// the virtual enclosure does not reach (scans, failed SSDs, both disks reporting bad sectors).
#include "eventlog/log_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "eventlog/log_rig.h"
#include "eventlog/log_texts.h"

namespace ririzuv::eventlog {
namespace {

using Lines = std::vector<std::string>;

struct WriterRig {
  WriterRig()
      : alarms(4, mail), writer(store, testing::UtcCalendar(), "RIRI ZUV", changes, alarms) {
    EnclosureSnapshot& e = list[0];
    // "100126.1" in ATA byte order: dated firmware, so scans are shown.
    const std::string revision = "100126.1";
    for (size_t i = 0; i < revision.size(); ++i) e.identification[46 + (i ^ 1)] = revision[i];
    e.record.set_member_flags(member_flag::kBothPresent);
    writer.WriteLogPass(0x01, {list, true, now});
  }
  // One pass with `activity`, `progress`; the lines it added.
  Lines Pass(uint8_t activity, uint8_t progress = 0) {
    list[0].record.set_activity_flags(activity);
    list[0].record.set_progress(progress);
    const size_t before = writer.LogLines().size();
    now += std::chrono::seconds(5);
    writer.WriteLogPass(0x01, {list, false, now});
    return {writer.LogLines().begin() + static_cast<long>(before), writer.LogLines().end()};
  }

  testing::MemoryLogStore store;
  std::atomic<uint8_t> mail{0};
  DeviceChanges changes;
  AlarmEvents alarms;
  LogWriter writer;
  std::vector<EnclosureSnapshot> list{1};
  std::chrono::system_clock::time_point now{std::chrono::seconds(1796083200)};
};

constexpr uint8_t kScanHdd1 = activity_flag::kHdd1Rebuilding | activity_flag::kScanOrTooSmall;
constexpr uint8_t kScanHdd2 = activity_flag::kHdd2Rebuilding | activity_flag::kScanOrTooSmall;

TEST(LogWriterTest, ScansAreLoggedByProgressAndEndAsDoneOkOrUserAbort) {
  WriterRig rig;
  EXPECT_EQ(rig.Pass(kScanHdd2, 98), Lines{"D1 HDD2 Scan 98%, 2026/12/01 00:00:05"});
  EXPECT_EQ(rig.Pass(kScanHdd2, 99), Lines{"D1 HDD2 Scan 99%, 2026/12/01 00:00:10"});
  EXPECT_EQ(rig.Pass(0), Lines{"D1 HDD2 Scan Done, 2026/12/01 00:00:15"});
  EXPECT_TRUE(rig.Pass(0).empty());

  EXPECT_EQ(rig.Pass(kScanHdd1, 40), Lines{"D1 HDD1 Scan 40%, 2026/12/01 00:00:25"});
  EXPECT_EQ(rig.Pass(0), Lines{"D1 HDD1 OK, HDD2 OK, 2026/12/01 00:00:30"});

  rig.Pass(kScanHdd1, 10);
  rig.writer.SetUserAbort(0);
  EXPECT_EQ(rig.Pass(0), Lines{"D1 HDD1 Scan User Abort, 2026/12/01 00:00:40"});

  // Without a dated firmware the same bits are a rebuild.
  rig.list[0].identification.fill(0);
  EXPECT_EQ(rig.Pass(kScanHdd1, 10), Lines{"D1 HDD2 --> HDD1 10%, 2026/12/01 00:00:45"});
}

TEST(LogWriterTest, BadSectorsOfBothDisksGoToTheDiskTheActivityNames) {
  WriterRig rig;
  EnclosureStatus& r = rig.list[0].record;
  r.set_bad_sector_count(1);
  r.set_bad_sector_lba(0, 77);
  const uint8_t both = activity_flag::kHdd1BadSectors | activity_flag::kHdd2BadSectors;
  EXPECT_EQ(rig.Pass(both | kScanHdd2, 5)[1], "D1 HDD2 Bad Sector was found. 2026/12/01 00:00:05");
  r.set_bad_sector_count(2);
  // A rebuild of HDD2 (bit 1 without a scan) reads from HDD1.
  rig.list[0].identification.fill(0);
  EXPECT_EQ(rig.Pass(both | activity_flag::kHdd2Rebuilding, 6)[1],
            "D1 HDD1 Bad Sector was found. 2026/12/01 00:00:10");
  rig.Pass(0);  // the rebuild ends
  // A new series counting from zero again is new, not old.
  r.set_bad_sector_count(0);
  EXPECT_TRUE(rig.Pass(both).empty());
  r.set_bad_sector_count(1);
  EXPECT_EQ(rig.Pass(both),
            (Lines{"D1 HDD1 Bad Sector was found. 2026/12/01 00:00:25", "  LBA: 77"}));
}

TEST(LogWriterTest, AFailedDiskIsNamedByWhyItFailed) {
  struct Case {
    uint8_t activity;
    std::string line;
  };
  for (const Case& c :
       {Case{activity_flag::kMatchedSsd, "  HDD2 was failed, Matched SSD, Reboot.09"},
        Case{activity_flag::kScanOrTooSmall, "  HDD2 was failed, Capacity too small.09"},
        Case{0, "  HDD2 was failed, Unmatched SSD.09"}}) {
    EnclosureSnapshot e;
    e.record.set_member_flags(member_flag::kHdd1Present | member_flag::kHdd2TooSmall);
    e.record.set_port_code(Disk::kHdd2, 9);
    e.record.set_activity_flags(c.activity);
    const Lines block = InformationBlock(0, e);
    ASSERT_EQ(block.size(), 12u);
    EXPECT_EQ(block[8], c.line);
    EXPECT_EQ(block[9], "    Model no.: ");
  }
}

}  // namespace
}  // namespace ririzuv::eventlog
