// The virtual enclosure as a drive backend: the built-in set-up, or a scenario file.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/drive_io.h"

namespace ririzuv {

// Nothing, with `error` saying which line and why, when the scenario cannot be loaded.
std::unique_ptr<DriveIo> MakeVirtualBackend(const std::string& scenario_file, Clock& clock,
                                            std::string& error);

}  // namespace ririzuv
