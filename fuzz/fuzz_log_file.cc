// Log files as the event log and `ririzuvctl log` read them: any bytes split into lines, written
// back and split again to the same lines, and every line searched for a trailing time stamp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "eventlog/log_store.h"
#include "platform/local_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = ririzuv::eventlog::SplitLogText(text);
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    (void)ririzuv::ParseTrailingDateTime(line, ririzuv::kPlainDateTimeFormat);
    (void)ririzuv::ParseTrailingDateTime(line, "%m/%d/%Y %I:%M:%S %p");
  }
  if (ririzuv::eventlog::SplitLogText(ririzuv::eventlog::JoinLogLines(lines)) != lines) {
    std::abort();
  }
  return 0;
}
