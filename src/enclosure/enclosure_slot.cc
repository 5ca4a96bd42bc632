/*
 * Captions unit_hours × value, in days when the product divides by 24: unit 12 and value 4 give "2
 * days".
 */
#include "enclosure/enclosure_slot.h"

namespace ririzuv {

std::string PeriodCaption(uint32_t unit_hours, uint32_t value) {
  const uint32_t hours = unit_hours * value;
  if (hours % 24 != 0) return std::to_string(hours) + " hour" + (hours > 1 ? "s" : "");
  const uint32_t days = hours / 24;
  return std::to_string(days) + " day" + (days > 1 ? "s" : "");
}

}  // namespace ririzuv
