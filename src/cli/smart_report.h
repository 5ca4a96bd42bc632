// A member disk's SMART rating as the CLI reports it: the attribute table with verdict and 4K
// line for people, every attribute with its numbers, status and reason for scripts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "smart/smart_rating.h"

namespace ririzuv::cli {

// Bits of the smart command's exit status (1, the device failed, is the one all commands share).
inline constexpr int kSmartFetchFailed = 1;
inline constexpr int kSmartWarning = 4;
inline constexpr int kSmartError = 8;

int SmartExitBits(SmartVerdict verdict);

// `model` is a device text: its bytes are kept as they are, whatever the encoding.
nlohmann::json SmartDiskEntry(int drive, int disk, const std::string& model,
                              const SmartReport& report);
std::string SmartDiskText(int drive, int disk, const std::string& model, const SmartReport& report);

}  // namespace ririzuv::cli
