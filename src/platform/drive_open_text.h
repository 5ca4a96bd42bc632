// Wording of a drive that could not be opened, for the CLI and the log: the device, the
// system's reason and, when access was refused, what access the product needed.
#pragma once

#include <string>

#include "platform/drive_io.h"

namespace ririzuv {

// "cannot open /dev/sdb: Permission denied (read access to the drive is needed)".
[[nodiscard]] std::string DriveOpenFailureText(const DriveOpenResult& result, DriveAccess access);

}  // namespace ririzuv
