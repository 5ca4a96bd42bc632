/*
 * Copies the enclosure answer's fan, temperature and schedule bytes into a status record. At
 * detection the identification block itself is read as that answer.
 */
#include "enclosure/enclosure_info_decoder.h"

#include <algorithm>

namespace ririzuv {

void DecodeEnclosureInfo(ControllerAnswer answer, EnclosureStatus& record) {
  // Fan speed arrives high byte first: 0x0A, 0x8C give 2700 RPM.
  record.set_fan_speed(
      static_cast<uint16_t>(answer[info_answer::kFanHigh] * 256 + answer[info_answer::kFanLow]));
  record.set_temperature(answer[info_answer::kTemperature]);
  // Only the top three flag bits are compared.
  const bool schedule_valid = (answer[info_answer::kScheduleFlags] &
                               info_answer::kScheduleValidMask) == info_answer::kScheduleValid;
  auto schedule = record.mutable_backup_schedule();
  for (size_t i = 0; i < schedule.size(); ++i) {
    schedule[i] = schedule_valid ? answer[info_answer::kScheduleBytes[i]] : 0;
  }
}

void DecodeEnclosureInfoAtDetection(IdentificationImage identification, EnclosureStatus& record) {
  if (IsHybrid(identification)) {
    record.set_alarm(alarm_byte::kReportsFan);
    DecodeEnclosureInfo(identification, record);
  } else {
    record.set_alarm(alarm_byte::kNoFanReport);
    std::ranges::fill(record.mutable_backup_schedule(), 0);
  }
}

}  // namespace ririzuv
