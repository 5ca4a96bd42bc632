// An enclosure as the CLI reports it (detect and status), in text and JSON with stable keys.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "enclosure/enclosure_slot.h"
#include "enclosure/enclosure_status.h"
#include "platform/volume_table.h"

namespace ririzuv::cli {

// Volume names that lie on `drive`.
std::vector<std::string> VolumesOnDrive(const std::vector<Volume>& volumes, int drive);

nlohmann::json DetectEntry(int slot_index, const EnclosureSlot& slot,
                           const IdentificationBlock& identification,
                           const std::vector<std::string>& volumes);
std::string DetectText(const nlohmann::json& entry);

nlohmann::json StatusEntry(int slot_index, const EnclosureSlot& slot,
                           const IdentificationBlock& identification,
                           const EnclosureStatus& record);
std::string StatusText(const nlohmann::json& entry);

// "absent", "present", "too_small" (failed: capacity too small), "inserted" or "none".
std::string DiskStateWord(DiskState state);

}  // namespace ririzuv::cli
