// The fixed texts of the daily log: the information block of an enclosure and the time-stamped
// lines for member-disk changes, rebuild and scan progress and bad sectors. Their odd spacing,
// commas and the port code running into the time stamp are the format people search the logs
// by; they are kept exactly.
#pragma once

#include <string>
#include <vector>

#include "eventlog/enclosure_snapshot.h"

namespace ririzuv::eventlog {

inline constexpr size_t kDashLineLength = 83;
std::string DashLine();

// "Device1 information :", model, mode and revision, capacity, then each disk's state line and
// detail lines.
std::vector<std::string> InformationBlock(int enclosure, const EnclosureSnapshot& e);

// The line (and the short detail lines after it) for `disk` having newly entered `state` on
// enclosure index `enclosure`; `stamp` is the time stamp. Empty for kNone.
std::vector<std::string> MemberChangeLines(int enclosure, Disk disk, DiskState state,
                                           const EnclosureStatus& r, const std::string& stamp);

}  // namespace ririzuv::eventlog
