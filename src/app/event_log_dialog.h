// TForm5, the Event Log window: Memo1 with the day's log as it grows, "Real Time Log" and
// "View Log File" under it, and the one-second Timer1. What it shows and when is decided by
// eventlog::EventLogWindow; this class only lays the controls out and forwards their events.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "eventlog/event_log_window.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ririzuv {

class EventLogDialog final : public QDialog, private eventlog::EventLogWindowPort {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 465;
  static constexpr int kClientHeight = 273;
  static constexpr int kMemoHeight = 241;

  EventLogDialog(eventlog::EventLogSources sources, QWidget* parent = nullptr);
  ~EventLogDialog() override;

  // Replaces the open-file dialog (tests); returns the chosen path or nothing for cancel.
  void SetFileChooser(std::function<std::optional<std::string>()> chooser) {
    chooser_ = std::move(chooser);
  }

  eventlog::EventLogWindow& logic() { return logic_; }
  QPlainTextEdit* memo() const { return memo_; }
  QTimer* timer() const { return timer_; }
  QPushButton* real_time_button() const { return real_time_; }
  QPushButton* view_file_button() const { return view_file_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void ClearMemo() override;
  void AppendMemoLine(std::string_view line) override;
  void SetCaption(std::string_view caption) override;
  void SetMemoGrey(bool grey) override;
  void SetTimerRunning(bool running) override;
  std::optional<std::string> AskLogFile() override;
  void ShowMessage(std::string_view text) override;
  void ProcessPendingEvents() override;

  QPlainTextEdit* memo_ = nullptr;
  QPushButton* real_time_ = nullptr;
  QPushButton* view_file_ = nullptr;
  QTimer* timer_ = nullptr;
  std::function<std::optional<std::string>()> chooser_;
  eventlog::EventLogWindow logic_;
  bool closed_ = false;
};

}  // namespace ririzuv
