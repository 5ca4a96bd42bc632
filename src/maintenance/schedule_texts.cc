/*
 * Turns the enclosure's period table and status record into what the Schedule page shows. That
 * covers the four fixed choices, the choice matching a stored period, and the two label texts.
 * BackupFieldsOf unpacks the record's backup bytes and activity flag, and the other functions read
 * those fields. Nothing here keeps state.
 */
#include "maintenance/schedule_texts.h"

namespace ririzuv {
namespace {

// The four backup bytes of the record: period, steps left (high byte first), weeks left.
constexpr size_t kPeriodByte = 0;
constexpr size_t kStepsHigh = 1;
constexpr size_t kStepsLow = 2;
constexpr size_t kWeeksByte = 3;

constexpr uint32_t kMinutesPerWeek = 7 * 24 * 60;
constexpr uint32_t kStepsPerMinute = 6;  // steps are 10 seconds

constexpr char kWaitPrefix[] = " Wait to Backup in minutes : ";
constexpr char kPeriodPrefix[] = "Schedule Backup Period(Setted): ";

}  // namespace

ScheduleChoices MakeScheduleChoices(const SchedulePeriods& p) {
  return {{
      {"RadioButton_10min", 0, schedule_sub::kOff, "Off"},
      {"RadioButton_30min", p.values[0], schedule_sub::kFirst,
       PeriodCaption(p.unit_hours, p.values[0])},
      {"RadioButton_1Hour", p.values[1], schedule_sub::kSecond,
       PeriodCaption(p.unit_hours, p.values[1])},
      {"RadioButton_3Hour", p.values[2], schedule_sub::kThird,
       PeriodCaption(p.unit_hours, p.values[2])},
  }};
}

size_t ChoiceForPeriod(const SchedulePeriods& periods, uint8_t period) {
  // Tested from the longest period down, so of two equal values the later choice wins.
  for (size_t n = periods.values.size(); n > 0; --n) {
    // This returns n rather than n-1 because choice 0 is Off. A period equal to values[2] gives
    // choice 3.
    if (periods.values[n - 1] == period) return n;
  }
  return 0;
}

BackupScheduleFields BackupFieldsOf(const EnclosureStatus& record) {
  const auto b = record.backup_schedule();
  BackupScheduleFields f;
  f.period = b[kPeriodByte];
  // High byte first: bytes 0x01, 0x2C give 300 steps, which is 50 minutes.
  f.steps_left = static_cast<uint16_t>(b[kStepsHigh] << 8 | b[kStepsLow]);
  f.weeks_left = b[kWeeksByte];
  f.backing_up = (record.activity_flags() & activity_flag::kHdd2Rebuilding) != 0;
  return f;
}

uint32_t MinutesToBackup(const BackupScheduleFields& f) {
  // Rounded up: weeks_left 1 and steps_left 7 give 10080 + (7+5)/6 = 10082 minutes.
  return f.weeks_left * kMinutesPerWeek + (f.steps_left + kStepsPerMinute - 1) / kStepsPerMinute;
}

std::string BackupWaitLine(const BackupScheduleFields& f) {
  std::string line = kWaitPrefix;
  if (f.period == 0) return line + " (Backup off)";
  if (f.backing_up) return line + " (Backing up...)";
  const uint32_t t = MinutesToBackup(f);
  line += std::to_string(t);
  // A zero wait shows just "0". 10082 minutes gives 10082/1440 = 7 days, 2 % 60 = 2 minutes, so
  // "(7d:0h:2m)".
  if (t != 0) {
    line += " (" + std::to_string(t / 1440) + "d:" + std::to_string(t % 1440 / 60) +
            "h:" + std::to_string(t % 1440 % 60) + "m)";
  }
  return line;
}

std::string BackupPeriodLine(const BackupScheduleFields& f, uint8_t unit_hours) {
  if (f.period == 0) return std::string(kPeriodPrefix) + "off";
  return kPeriodPrefix + PeriodCaption(unit_hours, f.period);
}

}  // namespace ririzuv
