// The schedule page's two lines and the period choices, row by row.
#include "maintenance/schedule_texts.h"

#include <gtest/gtest.h>

namespace ririzuv {
namespace {

// One row of the line test: four raw schedule bytes, the activity byte and the enclosure's unit,
// with the two lines the page should show for them.
struct LineCase {
  const char* what;
  uint8_t unit;
  std::array<uint8_t, 4> bytes;  // record bytes 190..193
  uint8_t activity;              // record byte 105
  const char* wait_line;
  const char* period_line;
};

// Builds a record whose backup-schedule area starts with the row's four bytes and whose activity
// flags are the row's byte; every other field keeps its default.
EnclosureStatus Record(const LineCase& c) {
  EnclosureStatus r;
  std::copy(c.bytes.begin(), c.bytes.end(), r.mutable_backup_schedule().begin());
  r.set_activity_flags(c.activity);
  return r;
}

TEST(BackupLinesTest, FollowTheRecord) {
  // From the rows: the first byte is the period count, and a count of 0 means off whatever the
  // rest says. Activity bit 0x02 turns the wait into "Backing up..." while 0x01 does not. The
  // period line scales the count by the unit, so 2 × 12 hours reads as 1 day.
  const LineCase cases[] = {
      {"seven steps round up to two minutes",
       24,
       {7, 0x00, 0x07, 0},
       0,
       " Wait to Backup in minutes : 2 (0d:0h:2m)",
       "Schedule Backup Period(Setted): 7 days"},
      {"no time left: the number alone",
       24,
       {1, 0, 0, 0},
       0,
       " Wait to Backup in minutes : 0",
       "Schedule Backup Period(Setted): 1 day"},
      {"weeks and steps add up",
       24,
       {30, 0x0E, 0x10, 2},
       0,
       " Wait to Backup in minutes : 20760 (14d:10h:0m)",
       "Schedule Backup Period(Setted): 30 days"},
      {"just below a week",
       24,
       {7, 0xEC, 0x40, 0},
       0,
       " Wait to Backup in minutes : 10080 (7d:0h:0m)",
       "Schedule Backup Period(Setted): 7 days"},
      {"hours and minutes",
       24,
       {1, 0x01, 0xF9, 0},
       0,
       " Wait to Backup in minutes : 85 (0d:1h:25m)",
       "Schedule Backup Period(Setted): 1 day"},
      {"off wins over everything",
       24,
       {0, 0x12, 0x34, 5},
       0x02,
       " Wait to Backup in minutes :  (Backup off)",
       "Schedule Backup Period(Setted): off"},
      {"a backup in progress replaces the count",
       24,
       {7, 0x00, 0x07, 0},
       0x02,
       " Wait to Backup in minutes :  (Backing up...)",
       "Schedule Backup Period(Setted): 7 days"},
      {"HDD1 activity is no backup",
       24,
       {7, 0x00, 0x06, 0},
       0x01,
       " Wait to Backup in minutes : 1 (0d:0h:1m)",
       "Schedule Backup Period(Setted): 7 days"},
      {"unit 12, one unit is hours",
       12,
       {1, 0, 0, 0},
       0,
       " Wait to Backup in minutes : 0",
       "Schedule Backup Period(Setted): 12 hours"},
      {"unit 12, two units make a day",
       12,
       {2, 0, 0, 0},
       0,
       " Wait to Backup in minutes : 0",
       "Schedule Backup Period(Setted): 1 day"},
      {"unit 1, one hour is singular",
       1,
       {1, 0, 0, 0},
       0,
       " Wait to Backup in minutes : 0",
       "Schedule Backup Period(Setted): 1 hour"},
      {"an enclosure without a schedule",
       24,
       {0, 0, 0, 0},
       0,
       " Wait to Backup in minutes :  (Backup off)",
       "Schedule Backup Period(Setted): off"},
  };
  // Each row goes through BackupFieldsOf, so the parse and both formatters are checked together;
  // only the period line takes the unit.
  for (const LineCase& c : cases) {
    const BackupScheduleFields f = BackupFieldsOf(Record(c));
    EXPECT_EQ(BackupWaitLine(f), c.wait_line) << c.what;
    EXPECT_EQ(BackupPeriodLine(f, c.unit), c.period_line) << c.what;
  }
}

TEST(ScheduleChoicesTest, CaptionsCountsAndSubCodesFollowThePeriods) {
  // Default periods give counts 0, 1, 7 and 30 on the four radio buttons, with sub-codes 0x72 to
  // 0x75 in button order.
  const ScheduleChoices defaults = MakeScheduleChoices(SchedulePeriods{});
  const std::array<std::tuple<const char*, uint8_t, uint8_t, const char*>, 4> expected = {{
      {"RadioButton_10min", 0, 0x72, "Off"},
      {"RadioButton_30min", 1, 0x73, "1 day"},
      {"RadioButton_1Hour", 7, 0x74, "7 days"},
      {"RadioButton_3Hour", 30, 0x75, "30 days"},
  }};
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_STREQ(defaults[n].control, std::get<0>(expected[n]));
    EXPECT_EQ(defaults[n].count, std::get<1>(expected[n]));
    EXPECT_EQ(defaults[n].sub_code, std::get<2>(expected[n]));
    EXPECT_EQ(defaults[n].caption, std::get<3>(expected[n]));
  }
  // Unit 12 with counts 1, 2 and 6: 6 × 12 = 72 hours gives the "3 days" caption.
  const ScheduleChoices twelve = MakeScheduleChoices(SchedulePeriods{12, {1, 2, 6}});
  EXPECT_EQ(twelve[1].caption, "12 hours");
  EXPECT_EQ(twelve[2].caption, "1 day");
  EXPECT_EQ(twelve[3].caption, "3 days");
  EXPECT_EQ(twelve[3].sub_code, 0x75);  // sub-codes never follow the enclosure
}

// ChoiceForPeriod returns the index of the choice whose count matches the stored period, and 0
// (Off) when none does, as 14 shows.
TEST(ScheduleChoicesTest, StoredPeriodPicksTheLastMatchingValueElseOff) {
  const SchedulePeriods p{};
  EXPECT_EQ(ChoiceForPeriod(p, 30), 3u);
  EXPECT_EQ(ChoiceForPeriod(p, 7), 2u);
  EXPECT_EQ(ChoiceForPeriod(p, 1), 1u);
  EXPECT_EQ(ChoiceForPeriod(p, 0), 0u);
  EXPECT_EQ(ChoiceForPeriod(p, 14), 0u);
  // Equal values: the later choice is tested first.
  EXPECT_EQ(ChoiceForPeriod(SchedulePeriods{24, {7, 7, 30}}, 7), 2u);
}

}  // namespace
}  // namespace ririzuv
