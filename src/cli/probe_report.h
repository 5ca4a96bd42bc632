// Why a drive is missing from a one-shot command's answer, or answers with stale facts: the
// controller's result in words, for the error a person or a script acts on.
#pragma once

#include <optional>
#include <string>

#include "device/controller_result.h"
#include "discovery/enclosure_discovery.h"

namespace ririzuv::cli {

// "no reply from the controller (F2)" and the like.
std::string ControllerResultText(ControllerResult result);

// The complaint about drive `k` after a probe, or nothing when there is none to make:
// `asked` says the user named the drive, so a drive that is simply no enclosure counts too.
std::optional<std::string> ProbeComplaint(int k, const DriveProbe& probe, bool asked);

}  // namespace ririzuv::cli
