/*
 * Tests how AlarmEvents turns an alarm for one enclosure into a mail. RaiseAlarmEvent writes the
 * description lines from the listed enclosure snapshots, records the event number and stores
 * kMailRequestSendEvent in the shared atomic request. CheckAlarmByte watches each enclosure's
 * alarm byte and queues fan and over-heat mails, which TakePendingMail hands out. The product kind
 * given at construction and DontSendMask can each suppress an event entirely.
 */
#include "eventlog/alarm_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace ririzuv::eventlog {
namespace {

// Fills the field with spaces, then stores text pair-swapped and cut at the field width. With
// odd-length text, the last character lands one byte further on and its partner stays a space.
void PutAta(std::span<uint8_t> field, const std::string& text) {
  std::fill(field.begin(), field.end(), ' ');
  for (size_t i = 0; i < text.size() && i < field.size(); ++i) field[i ^ 1] = text[i];
}

// A mirroring enclosure whose HDD1 has just gone and whose HDD2 runs at 3G.
EnclosureSnapshot MirrorWithHdd1Gone() {
  EnclosureSnapshot e;
  // The revision goes at identification offset 46 and the enclosure model at 54, the offsets the
  // description reads.
  PutAta(std::span(e.identification).subspan(46, 8), "100126.1");
  PutAta(std::span(e.identification).subspan(54, 40), "Dual Bay RAID");
  EnclosureStatus& r = e.record;
  r.set_mode_code(mode_code::kMirroring);
  r.set_configured_capacity(1953525168);
  r.set_member_flags(member_flag::kHdd1Absent | member_flag::kHdd2Present);
  // 0x20 puts code 2 ("3G") in HDD2's high nibble and 0 in HDD1's low nibble. That is why HDD2's
  // status line ends in (SATA3G) and HDD1's has no speed.
  r.set_link_speeds(0x20);
  for (Disk d : kDisks) {
    PutAta(r.mutable_model(d), "VD-2000 Virtual Disk");
    PutAta(r.mutable_serial(d), d == Disk::kHdd1 ? "SN0001" : "SN0002");
    r.set_capacity(d, 1953525168);
  }
  return e;
}

struct AlarmRig {
  // mail_request is declared before alarms, so it is constructed first. The non-copyable atomic is
  // therefore alive when alarms binds to it.
  explicit AlarmRig(uint8_t kind) : alarms(kind, mail_request) {}
  std::atomic<uint8_t> mail_request{0};
  AlarmEvents alarms;
  std::vector<EnclosureSnapshot> listed{MirrorWithHdd1Gone()};
};

// Enclosure index 0 is named Device1. HDD1's status line ends in a space where its empty link text
// goes. Serials are quoted with their padding, so all 20 characters show.
TEST(AlarmEventsTest, HardDiskFailDescribesTheEnclosureAndBothDisks) {
  AlarmRig rig(0);
  rig.alarms.RaiseAlarmEvent(kHardDiskFail, 0, 0, rig.listed);
  const std::vector<std::string> expected = {
      "Device1 P0 Hard Disk Drive fail.",
      "Device1 information :",
      "Model# Dual Bay RAID",
      "Mirroring(RAID1), F/W Rev. 100126.1",
      "Configured Capacity : 931 GB(1953525168 Sectors)",
      "  HDD1 is absent. ",
      "    Model no.: VD-2000 Virtual Disk",
      "    Serial no.: \"SN0001              \"",
      "    Capacity : 931 GB(1953525168 Sectors)",
      "  HDD2 is present.(SATA3G)",
      "    Model no.: VD-2000 Virtual Disk",
      "    Serial no.: \"SN0002              \"",
      "    Capacity : 931 GB(1953525168 Sectors)",
  };
  EXPECT_EQ(rig.alarms.EventDescription, expected);
  EXPECT_EQ(rig.alarms.MailEventNumber, kHardDiskFail);
  EXPECT_EQ(rig.mail_request.load(), kMailRequestSendEvent);
}

// For a fan fail, a disk's model, serial and capacity lines follow only when that disk is present.
// That gives 5 enclosure lines, HDD1's status line and HDD2's four: 10 in all.
TEST(AlarmEventsTest, OtherEventsListOnlyTheDetailsOfDisksThatAreThere) {
  AlarmRig rig(0);
  // An unprintable revision byte: the six raw bytes in hexadecimal.
  rig.listed[0].identification[47] = 0x01;
  rig.alarms.RaiseAlarmEvent(kFanFail, 0, 0, rig.listed);
  const auto& d = rig.alarms.EventDescription;
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0], "Device1 fan fail.");
  // With byte 47 set to 0x01 the raw bytes are 30 01 31 30 36 32, printed in that stored order.
  EXPECT_EQ(d[3], "Mirroring(RAID1), F/W Rev. 300131303632");
  EXPECT_EQ(d[5], "  HDD1 is absent. ");
  EXPECT_EQ(d[6], "  HDD2 is present.(SATA3G)");
}

// Index 3 is past the single listed snapshot. No description lines are written, but the event
// number and the mail request are still set.
TEST(AlarmEventsTest, AnEnclosureBeyondTheListStillRequestsTheMail) {
  AlarmRig rig(0);
  rig.alarms.RaiseAlarmEvent(kRaidSystemFail, 3, 0, rig.listed);
  EXPECT_TRUE(rig.alarms.EventDescription.empty());
  EXPECT_EQ(rig.alarms.MailEventNumber, kRaidSystemFail);
  EXPECT_EQ(rig.mail_request.load(), kMailRequestSendEvent);
}

// Kind 4 leaves everything as it was, even the old description. The mask 0x01 instead clears the
// description and the event number and requests nothing; in this test it blocks kHardDiskFail.
TEST(AlarmEventsTest, ProductKindFourAndTheDontSendMaskSilenceEvents) {
  AlarmRig kind4(4);
  kind4.alarms.EventDescription = {"earlier"};
  kind4.alarms.RaiseAlarmEvent(kHardDiskFail, 0, 0, kind4.listed);
  EXPECT_EQ(kind4.alarms.EventDescription, std::vector<std::string>{"earlier"});
  EXPECT_EQ(kind4.mail_request.load(), 0);
  EXPECT_TRUE(kind4.alarms.TakePendingMail().empty());

  AlarmRig masked(0);
  masked.alarms.DontSendMask = 0x01;
  masked.alarms.EventDescription = {"earlier"};
  masked.alarms.RaiseAlarmEvent(kHardDiskFail, 0, 0, masked.listed);
  EXPECT_TRUE(masked.alarms.EventDescription.empty());
  EXPECT_EQ(masked.mail_request.load(), 0);
  EXPECT_EQ(masked.alarms.MailEventNumber, 0);
  // Other events still go out.
  masked.alarms.RaiseAlarmEvent(kRaidSystemFail, 0, 0, masked.listed);
  EXPECT_EQ(masked.alarms.EventDescription[0], "Device1 RAID system fail.");
}

// Both snapshots report alarms, but only the first has the fan-fail and over-heat bits. Checking
// enclosure 0 and then 1, three times over, queues one mail per bit. LastAlarmByte ends as the
// second enclosure's kReportsFan, the last byte checked.
TEST(AlarmEventsTest, FanAndOverHeatFireOnRisingBitsPerEnclosure) {
  AlarmRig rig(0);
  rig.listed.push_back(MirrorWithHdd1Gone());
  for (auto& e : rig.listed) {
    e.record.set_extended_kind(kExtendedKindAlarms);
    e.record.set_alarm(alarm_byte::kReportsFan);
  }
  rig.listed[0].record.set_alarm(alarm_byte::kReportsFan | alarm_byte::kFanFail |
                                 alarm_byte::kOverHeat);
  for (int pass = 0; pass < 3; ++pass) {
    rig.alarms.CheckAlarmByte(0, rig.listed);
    rig.alarms.CheckAlarmByte(1, rig.listed);
  }
  // Fan first, then over heat, once each: the second enclosure's quiet byte does not re-arm them.
  const std::vector<AlarmMail> mails = rig.alarms.TakePendingMail();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].event, kFanFail);
  EXPECT_EQ(mails[1].event, kOverHeat);
  EXPECT_EQ(mails[1].description[0], "Device1 over heat.");
  EXPECT_EQ(rig.alarms.LastAlarmByte, alarm_byte::kReportsFan);

  // Without the extended kind the byte is not read at all.
  AlarmRig plain(0);
  plain.listed[0].record.set_alarm(alarm_byte::kReportsFan | alarm_byte::kFanFail);
  plain.alarms.CheckAlarmByte(0, plain.listed);
  EXPECT_TRUE(plain.alarms.TakePendingMail().empty());
  EXPECT_EQ(plain.alarms.LastAlarmByte, 0);
}

}  // namespace
}  // namespace ririzuv::eventlog
