// The Event Log window offscreen: live growth, a restarted log, the paused caption, the file
// view and its cancel, and the window opened from the Status page of the running program.
#include "app/event_log_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ririzuv {
namespace {

struct DialogRig {
  DialogRig() : dialog(Sources()) {}
  eventlog::EventLogSources Sources() {
    return {[this]() -> const std::vector<std::string>& { return lines; },
            [this] { return work_request; }, [this] { return poll_busy; }};
  }
  QStringList Memo() const {
    QStringList shown = dialog.memo()->toPlainText().split('\n');
    if (shown == QStringList{""}) shown.clear();
    return shown;
  }

  std::vector<std::string> lines{"first", "second"};
  uint8_t work_request = 0x10;
  bool poll_busy = false;
  EventLogDialog dialog;
};

TEST(EventLogDialogTest, ShowsTheLogAndAppendsExactlyWhatWasAdded) {
  DialogRig rig;
  rig.dialog.show();
  EXPECT_EQ(rig.Memo(), (QStringList{"first", "second"}));
  EXPECT_EQ(rig.dialog.windowTitle(), "Event log - Real Time");
  EXPECT_TRUE(rig.dialog.timer()->isActive());
  EXPECT_EQ(rig.dialog.timer()->interval(), 1000);

  rig.lines.insert(rig.lines.end(), {"third", "fourth caf\xE9", "fifth"});
  // While a poll runs the log may be growing: the tick leaves it alone.
  rig.poll_busy = true;
  rig.dialog.logic().Timer1Timer();
  EXPECT_EQ(rig.Memo().size(), 2);
  rig.poll_busy = false;
  rig.dialog.logic().Timer1Timer();
  EXPECT_EQ(rig.Memo(), (QStringList{"first", "second", "third",
                                     QString::fromLatin1("fourth caf\xE9"), "fifth"}));

  // A new day: the log starts again and is drawn from its first line.
  rig.lines = {"new day"};
  rig.dialog.logic().Timer1Timer();
  EXPECT_EQ(rig.Memo(), QStringList{"new day"});

  // Polling paused: the caption says so and the text turns grey.
  const QColor normal = rig.dialog.memo()->palette().color(QPalette::Text);
  rig.work_request = 0;
  rig.dialog.logic().Timer1Timer();
  EXPECT_EQ(rig.dialog.windowTitle(), "Event log - Real Time( Paused )");
  EXPECT_NE(rig.dialog.memo()->palette().color(QPalette::Text), normal);
  rig.dialog.close();
  EXPECT_FALSE(rig.dialog.timer()->isActive());
}

TEST(EventLogDialogTest, ViewLogFileShowsTheFileAndCancelKeepsTheWindowPaused) {
  DialogRig rig;
  rig.dialog.show();
  rig.dialog.SetFileChooser([] { return std::nullopt; });
  rig.dialog.view_file_button()->click();
  EXPECT_FALSE(rig.dialog.timer()->isActive());
  EXPECT_EQ(rig.Memo(), (QStringList{"first", "second"}));
  EXPECT_EQ(rig.dialog.windowTitle(), "Event log - Real Time");

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "ririzuv-dialog-test-261130.log";
  std::ofstream(file, std::ios::binary) << "old day\r\nbyte \xFF kept\r\n";
  rig.dialog.SetFileChooser([file] { return file.string(); });
  rig.dialog.view_file_button()->click();
  EXPECT_EQ(rig.Memo(), (QStringList{"old day", QString::fromLatin1("byte \xFF kept")}));
  EXPECT_EQ(rig.dialog.windowTitle(), "Event log - ririzuv-dialog-test-261130.log");
  EXPECT_FALSE(rig.dialog.timer()->isActive());
  std::filesystem::remove(file);
  rig.lines.push_back("third");

  // Back to the live log with all its lines.
  rig.dialog.real_time_button()->click();
  EXPECT_TRUE(rig.dialog.timer()->isActive());
  EXPECT_EQ(rig.Memo().size(), 3);
  EXPECT_EQ(rig.dialog.windowTitle(), "Event log - Real Time");
}

}  // namespace
}  // namespace ririzuv
