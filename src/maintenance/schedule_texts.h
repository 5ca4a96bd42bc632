// The backup schedule as the user sees it: the four period choices with the period counts and
// sub-codes they stand for, and the two text lines that show the current period and the time to
// the next backup. Pure functions of the enclosure's record and the enclosure's period table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"

namespace ririzuv {

// Sub-codes that set the period: off, then the first, second and third period value.
namespace schedule_sub {
inline constexpr uint8_t kOff = 0x72;
inline constexpr uint8_t kFirst = 0x73;
inline constexpr uint8_t kSecond = 0x74;
inline constexpr uint8_t kThird = 0x75;
}  // namespace schedule_sub

struct ScheduleChoice {
  const char* control;  // the radio button of the Schedule page
  uint8_t count;        // period in period units, compared with the record; 0 = off
  uint8_t sub_code;
  std::string caption;
};
inline constexpr size_t kScheduleChoiceCount = 4;
using ScheduleChoices = std::array<ScheduleChoice, kScheduleChoiceCount>;

// The choices in their fixed order (Off, first, second, third) for the enclosure's periods.
ScheduleChoices MakeScheduleChoices(const SchedulePeriods& periods);

// The choice the page checks on opening: the third, second, then first period value that equals
// the stored period; Off when none does.
size_t ChoiceForPeriod(const SchedulePeriods& periods, uint8_t period);

// The record fields the schedule reads.
struct BackupScheduleFields {
  uint8_t period = 0;       // in period units; 0 = off
  uint16_t steps_left = 0;  // 10-second steps to the next backup, below one week
  uint8_t weeks_left = 0;
  bool backing_up = false;  // a backup copies one disk to the other now
};
BackupScheduleFields BackupFieldsOf(const EnclosureStatus& record);

// Minutes to the next backup: whole weeks plus the 10-second steps rounded up to minutes.
uint32_t MinutesToBackup(const BackupScheduleFields& f);

// " Wait to Backup in minutes : 2 (0d:0h:2m)", " ... : (Backup off)", " ... : (Backing up...)".
std::string BackupWaitLine(const BackupScheduleFields& f);
// "Schedule Backup Period(Setted): 7 days" / "...: 12 hours" / "...: off".
std::string BackupPeriodLine(const BackupScheduleFields& f, uint8_t unit_hours);

}  // namespace ririzuv
