/*
 * Serializes compactly, replacing invalid UTF-8 instead of throwing.
 */
#include "cli/json_text.h"

namespace ririzuv::cli {

std::string DumpJson(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ririzuv::cli
