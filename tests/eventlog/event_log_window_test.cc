// The event log window's "View Log File" on what a person may pick: a day's log is shown line by
// line, 8-bit bytes kept; a folder, a FIFO or a file far larger than any day's log is refused
// with a message, and the window stays paused on what it showed.
#include "eventlog/event_log_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "eventlog/log_store.h"
#include "platform/temp_folder.h"

namespace ririzuv::eventlog {
namespace {

struct RecordingPort final : EventLogWindowPort {
  void ClearMemo() override { memo.clear(); }
  void AppendMemoLine(std::string_view line) override { memo.emplace_back(line); }
  void SetCaption(std::string_view c) override { caption = c; }
  void SetMemoGrey(bool) override {}
  void SetTimerRunning(bool running) override { timer = running; }
  std::optional<std::string> AskLogFile() override { return chosen; }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ProcessPendingEvents() override {}

  std::vector<std::string> memo;
  std::string caption;
  bool timer = false;
  std::optional<std::string> chosen;
  std::vector<std::string> messages;
};

TEST(EventLogWindowTest, ViewLogFileShowsDayLogsAndRefusesWhatIsNone) {
  ririzuv::testing::TempFolder temp;
  temp.Write("261130.log", "old day\r\nbyte \xFF kept\r\n");
  std::filesystem::create_directories(temp.path() / "folder.log");
  ASSERT_EQ(::mkfifo((temp.path() / "fifo.log").c_str(), 0600), 0);
  temp.Write("huge.log", "x\r\n");
  std::filesystem::resize_file(temp.path() / "huge.log", kMaxLogFileSize + 1);

  std::vector<std::string> live{"live line"};
  RecordingPort port;
  EventLogWindow window(port, {[&]() -> const std::vector<std::string>& { return live; },
                               [] { return uint8_t{0x10}; }, [] { return false; }});
  window.FormCreate();
  window.FormShow();
  ASSERT_EQ(port.memo, std::vector<std::string>{"live line"});

  for (const char* refused : {"folder.log", "fifo.log", "huge.log", "absent.log"}) {
    port.messages.clear();
    port.chosen = (temp.path() / refused).string();
    window.Button2Click();
    EXPECT_EQ(port.messages.size(), 1u) << refused;
    EXPECT_EQ(port.memo, std::vector<std::string>{"live line"}) << refused;
    EXPECT_FALSE(port.timer) << refused;
    if (std::string(refused) == "huge.log" && !port.messages.empty()) {
      EXPECT_NE(port.messages[0].find("larger than 16 MiB"), std::string::npos) << port.messages[0];
    }
  }

  port.chosen = (temp.path() / "261130.log").string();
  window.Button2Click();
  EXPECT_EQ(port.memo, (std::vector<std::string>{"old day", "byte \xFF kept"}));
  EXPECT_EQ(port.caption, "Event log - 261130.log");
}

}  // namespace
}  // namespace ririzuv::eventlog
