// What `ririzuvctl monitor` tells as it watches: time-stamped lines for a person, or with --json
// one JSON object per line for a script. Device texts are escaped in lines and kept byte for byte
// in JSON. A failed standard output stops the watch: nobody would read what follows.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace ririzuv::cli {

class MonitorOutput {
 public:
  // `seconds` gives the time since start for the stamp of each event.
  MonitorOutput(std::ostream& out, bool json, std::function<double()> seconds);

  // One event, from any thread: `text` is the line a person reads (device texts still raw),
  // `fields` what a script reads besides "time" and "event"; its strings may hold device bytes.
  void Event(const std::string& event, const std::string& text,
             nlohmann::json fields = nlohmann::json::object());

  // False once a write has failed.
  bool ok() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(out_);
  }

 private:
  std::ostream& out_;
  bool json_;
  std::function<double()> seconds_;
  mutable std::mutex mutex_;  // the mail worker reports from its own thread
};

}  // namespace ririzuv::cli
