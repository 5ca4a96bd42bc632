// The five-line text that identifies the computer: board maker and product, system name and IP
// addresses, framed by "=" rules. Shown on double-clicking the status bar and appended to mail.
#pragma once

#include <string>
#include <vector>

#include "platform/host_info.h"

namespace ririzuv {

// Each line begins with its own line break; consumers join them without separators.
std::vector<std::string> BuildSystemInformation(const HostInfo& host);
std::string JoinSystemInformation(const std::vector<std::string>& lines);

}  // namespace ririzuv
