// Names the calling thread as `top -H`, `ps -L` and /proc show it, so a person (or the idle-cost
// benchmark) can tell which of the program's threads is awake. At most 15 bytes are kept.
#pragma once

#include <string_view>

namespace ririzuv {

void NameCurrentThread(std::string_view name);

}  // namespace ririzuv
