/*
 * Every MonitorOutput::Event call runs under one mutex, so lines from the mail worker and the loop
 * never interleave. Each call reads the time first. In JSON mode the time is rounded to tenths,
 * "event" is added, and then the fields are added, their strings widened byte for byte. Text mode
 * writes a "[  12.3s] " stamp and the escaped text. Once the stream has failed, events are
 * dropped.
 */
#include "cli/monitor_output.h"

#include <cmath>
#include <cstdio>

#include "cli/json_text.h"
#include "cli/printable_text.h"

namespace ririzuv::cli {
namespace {

// Recurses through arrays and objects. Each string is converted from Latin-1 so every device byte
// becomes the character with the same code. Numbers, booleans and null pass through unchanged.
nlohmann::json WithByteCharacters(const nlohmann::json& value) {
  if (value.is_string()) return Latin1ToUtf8(value.get_ref<const std::string&>());
  if (!value.is_structured()) return value;
  nlohmann::json copy = value;
  for (auto& element : copy) element = WithByteCharacters(element);
  return copy;
}

}  // namespace

MonitorOutput::MonitorOutput(std::ostream& out, bool json, std::function<double()> seconds)
    : out_(out), json_(json), seconds_(std::move(seconds)) {}

void MonitorOutput::Event(const std::string& event, const std::string& text,
                          nlohmann::json fields) {
  std::lock_guard lock(mutex_);
  if (!out_) return;
  const double t = seconds_();
  if (json_) {
    // Rounds to tenths: 12.345 s becomes 123.45, then 123, then 12.3.
    nlohmann::json line = {{"time", std::round(t * 10) / 10}, {"event", event}};
    const nlohmann::json texts = WithByteCharacters(fields);
    // Fields are written after "time" and "event", so a field with either name overwrites them.
    for (const auto& [key, value] : texts.items()) line[key] = value;
    // std::endl flushes every line, so a script reading the pipe sees each event as it happens.
    out_ << DumpJson(line) << std::endl;
    return;
  }
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%6.1fs] ", t);
  out_ << stamp << PrintableText(text) << std::endl;
}

}  // namespace ririzuv::cli
