// What the Event Log window does, without Qt: it shows the day's log lines as they grow (real
// time) or the content of a log file the user opens, with the caption and text colour telling
// whether polling runs. The Qt dialog implements the port and forwards its events here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ririzuv::eventlog {

class EventLogWindowPort {
 public:
  virtual ~EventLogWindowPort() = default;
  virtual void ClearMemo() = 0;
  // An 8-bit log line; every byte is shown (as Latin-1).
  virtual void AppendMemoLine(std::string_view line) = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  // Grey text while polling is paused, the normal window-text colour otherwise.
  virtual void SetMemoGrey(bool grey) = 0;
  virtual void SetTimerRunning(bool running) = 0;
  // The open-file dialog ("Log File (*.log)" and "All File"); nothing when cancelled.
  virtual std::optional<std::string> AskLogFile() = 0;
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void ProcessPendingEvents() = 0;
};

struct EventLogSources {
  std::function<const std::vector<std::string>&()> log_lines;
  std::function<uint8_t()> work_request;  // bit 0x10: the poll timer is armed
  std::function<bool()> poll_busy;
};

inline constexpr char kRealTimeCaption[] = "Event log - Real Time";
inline constexpr char kPausedCaption[] = "Event log - Real Time( Paused )";
inline constexpr uint8_t kPollArmedBit = 0x10;

class EventLogWindow {
 public:
  EventLogWindow(EventLogWindowPort& port, EventLogSources sources)
      : port_(port), sources_(std::move(sources)) {}

  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void Button1Click();  // "Real Time Log"
  void Button2Click();  // "View Log File"
  void FormClose();

  size_t shown_count() const { return shown_count_; }
  bool real_time() const { return real_time_; }
  const std::string& viewed_file() const { return viewed_file_; }

 private:
  void ApplyCaptionRule();
  void AppendLines(size_t from, size_t to, bool pump);

  EventLogWindowPort& port_;
  EventLogSources sources_;
  size_t shown_count_ = 0;
  bool real_time_ = false;
  std::string viewed_file_;
};

}  // namespace ririzuv::eventlog
