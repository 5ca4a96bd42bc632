// The display names of ATA SMART attribute ids, as the SMART page and the CLI show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ririzuv {

// The name of attribute `id`, or nothing for an id the table does not know.
std::optional<std::string_view> SmartAttributeName(uint8_t id);

}  // namespace ririzuv
