/*
 * Keeps the memo in step with the day's log lines. shown_count_ counts the lines already drawn,
 * and the timer adds the lines past it. Opening a file stops the timer and replaces the memo until
 * Real Time Log restores it. FormCreate only records the count; FormShow draws those lines and
 * starts the timer.
 */
#include "eventlog/event_log_window.h"

#include <algorithm>
#include <filesystem>

#include "eventlog/log_store.h"

namespace ririzuv::eventlog {

void EventLogWindow::ApplyCaptionRule() {
  const bool armed = (sources_.work_request() & kPollArmedBit) != 0;
  port_.SetCaption(armed ? kRealTimeCaption : kPausedCaption);
  port_.SetMemoGrey(!armed);
}

// The end is clamped to the current line count. Pumping between lines is used only for the whole
// redraws on show and on button click.
void EventLogWindow::AppendLines(size_t from, size_t to, bool pump) {
  const std::vector<std::string>& lines = sources_.log_lines();
  to = std::min(to, lines.size());
  for (size_t i = from; i < to; ++i) {
    if (pump) port_.ProcessPendingEvents();
    port_.AppendMemoLine(lines[i]);
  }
}

void EventLogWindow::FormCreate() {
  port_.ClearMemo();
  shown_count_ = sources_.log_lines().size();
}

void EventLogWindow::FormShow() {
  ApplyCaptionRule();
  AppendLines(0, shown_count_, true);
  real_time_ = true;
  port_.SetTimerRunning(true);
}

void EventLogWindow::Timer1Timer() {
  ApplyCaptionRule();
  // The log pass may be adding lines inside the poll's event processing: read them after it.
  if (sources_.poll_busy()) return;
  const size_t n = sources_.log_lines().size();
  if (shown_count_ < n) {
    AppendLines(shown_count_, n, false);
  } else if (shown_count_ > n) {
    // The log started again (a new day): draw it from its first line.
    port_.ClearMemo();
    AppendLines(0, n, false);
  }
  shown_count_ = n;
}

void EventLogWindow::Button1Click() {
  // The timer is off during the pumped redraw, so a tick cannot append to a half-drawn memo.
  port_.SetTimerRunning(false);
  ApplyCaptionRule();
  shown_count_ = sources_.log_lines().size();
  port_.ClearMemo();
  AppendLines(0, shown_count_, true);
  real_time_ = true;
  viewed_file_.clear();
  port_.SetTimerRunning(true);
}

void EventLogWindow::Button2Click() {
  port_.SetTimerRunning(false);
  // The timer stays off from here, even on cancel or a failed read, so real-time lines stop until
  // Button1Click.
  real_time_ = false;
  const std::optional<std::string> chosen = port_.AskLogFile();
  if (!chosen) return;
  std::string text;
  const std::string name = std::filesystem::path(*chosen).filename().string();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(*chosen, ec);
  if (!ec && size > kMaxLogFileSize) {
    // Far beyond any day's log: shown whole it would hold the window up for minutes.
    port_.ShowMessage("Cannot show " + *chosen + ": larger than " +
                      std::to_string(kMaxLogFileSize >> 20) + " MiB, which no day's log is");
    return;
  }
  if (!ReadWholeFile(*chosen, text)) {
    port_.ShowMessage("Cannot read " + *chosen);
    return;
  }
  port_.ClearMemo();
  for (const std::string& line : SplitLogText(text)) port_.AppendMemoLine(line);
  viewed_file_ = *chosen;
  port_.SetCaption("Event log - " + name);
}

void EventLogWindow::FormClose() { port_.SetTimerRunning(false); }

}  // namespace ririzuv::eventlog
