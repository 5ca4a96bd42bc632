/*
 * Provides the Qt window of the event log: a fixed-size dialog with a text memo, two buttons and a
 * one-second timer, whose signals all forward to the logic object, which drives the window back
 * through the view methods here. The logic hears of closing once per showing, whether the dialog
 * ends through its close button or through done(), and showing it again rearms that.
 */
#include "app/event_log_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace ririzuv {

EventLogDialog::EventLogDialog(eventlog::EventLogSources sources, QWidget* parent)
    : QDialog(parent), logic_(*this, std::move(sources)) {
  setObjectName("TForm5");
  setWindowTitle("Event Log");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setGeometry(0, 0, kClientWidth, kMemoHeight);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setBold(true);
  memo_->setFont(font);

  const int button_top = kMemoHeight + 4;
  real_time_ = new QPushButton("Real Time Log", this);
  real_time_->setObjectName("Button1");
  real_time_->setGeometry(60, button_top, 150, 25);
  view_file_ = new QPushButton("View Log File", this);
  view_file_->setObjectName("Button2");
  view_file_->setGeometry(255, button_top, 150, 25);
  // With autoDefault off, neither button becomes the default, so Enter does not press one.
  view_file_->setAutoDefault(false);
  real_time_->setAutoDefault(false);

  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  timer_->setInterval(1000);

  connect(timer_, &QTimer::timeout, this, [this] { logic_.Timer1Timer(); });
  connect(real_time_, &QPushButton::clicked, this, [this] { logic_.Button1Click(); });
  connect(view_file_, &QPushButton::clicked, this, [this] { logic_.Button2Click(); });

  // Without a primary screen, the dialog keeps its default position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  logic_.FormCreate();
}

EventLogDialog::~EventLogDialog() { timer_->stop(); }

void EventLogDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  closed_ = false;
  logic_.FormShow();
}

void EventLogDialog::closeEvent(QCloseEvent* event) {
  // QDialog's own closeEvent may go on to end the dialog through done(), so closed_ keeps
  // FormClose from running twice for one close.
  if (!closed_) logic_.FormClose();
  closed_ = true;
  QDialog::closeEvent(event);
}

void EventLogDialog::done(int result) {
  // Escape and reject() end the dialog without a close event.
  if (!closed_) logic_.FormClose();
  closed_ = true;
  QDialog::done(result);
}

void EventLogDialog::ClearMemo() { memo_->clear(); }

void EventLogDialog::AppendMemoLine(std::string_view line) {
  // Log files are 8-bit text in no particular code page: Latin-1 keeps every byte.
  memo_->appendPlainText(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}

void EventLogDialog::SetCaption(std::string_view caption) {
  setWindowTitle(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
}

// Grey takes the disabled text colour of the application palette, and not grey its active one;
// only the memo's text colour changes.
void EventLogDialog::SetMemoGrey(bool grey) {
  QPalette p = memo_->palette();
  const QPalette standard = QGuiApplication::palette();
  p.setColor(QPalette::Text, grey ? standard.color(QPalette::Disabled, QPalette::Text)
                                  : standard.color(QPalette::Active, QPalette::Text));
  memo_->setPalette(p);
}

void EventLogDialog::SetTimerRunning(bool running) {
  if (running) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

std::optional<std::string> EventLogDialog::AskLogFile() {
  // A chooser set on the dialog answers in place of the file dialog; a cancelled file dialog
  // returns an empty path, given here as nullopt.
  if (chooser_) return chooser_();
  const QString chosen =
      QFileDialog::getOpenFileName(this, "Open", QString(), "Log File (*.log);;All File (*)");
  if (chosen.isEmpty()) return std::nullopt;
  // The path is turned into local 8-bit encoding for the logic's use.
  return chosen.toLocal8Bit().toStdString();
}

void EventLogDialog::ShowMessage(std::string_view text) {
  QMessageBox::warning(this, "Message",
                       QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void EventLogDialog::ProcessPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace ririzuv
