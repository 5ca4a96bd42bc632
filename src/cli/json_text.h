// Device texts are 8-bit: a controller, a disk or a volume name may carry any byte. JSON wants
// UTF-8, so each byte becomes the character of the same code (U+0000-U+00FF, as Latin-1 reads
// it): lossless, and it can never fail. Every JSON document is written through DumpJson, which
// replaces anything still invalid instead of throwing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace ririzuv::cli {

using ::ririzuv::Latin1ToUtf8;
std::string DumpJson(const nlohmann::json& j);

}  // namespace ririzuv::cli
