#include "app/qt_ui_port.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "app/panel_status_bar.h"
#include "platform/clock.h"

namespace ririzuv {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kExclamation:
      return QMessageBox::Warning;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QtUiPort::QtUiPort(QWidget* window, PanelStatusBar* status_bar)
    : window_(window), status_bar_(status_bar), presenter_([](QMessageBox& box) { box.exec(); }) {}

bool QtUiPort::OnGuiThread() const {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void QtUiPort::ShowOnGuiThread(const QString& text, const QString& caption, MessageIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, window_);
  // Texts may carry device bytes: never let one that looks like markup become rich text.
  box.setTextFormat(Qt::PlainText);
  // The system information is framed by "=" rules that only line up in a fixed-pitch font.
  if (caption == kSystemInformationCaption) {
    box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  presenter_(box);
}

void QtUiPort::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
  const QString q_text = ToQString(text);
  const QString q_caption = ToQString(caption);
  if (OnGuiThread()) {
    ShowOnGuiThread(q_text, q_caption, icon);
    return;
  }
  QObject* context = window_ ? static_cast<QObject*>(window_.data()) : QCoreApplication::instance();
  if (!context) return;
  QMetaObject::invokeMethod(
      context, [&] { ShowOnGuiThread(q_text, q_caption, icon); }, Qt::BlockingQueuedConnection);
}

void QtUiPort::SetStatusPanel(int panel, std::string_view text) {
  if (!status_bar_) return;
  const QString q_text = ToQString(text);
  if (OnGuiThread()) {
    status_bar_->SetPanelText(panel, q_text);
    return;
  }
  QPointer<PanelStatusBar> bar = status_bar_;
  QMetaObject::invokeMethod(
      bar.data(),
      [bar, panel, q_text] {
        if (bar) bar->SetPanelText(panel, q_text);
      },
      Qt::QueuedConnection);
}

std::string QtUiPort::PanelText(int panel) const {
  return status_bar_ ? status_bar_->PanelText(panel).toStdString() : std::string();
}

// On the GUI thread the pause is an event loop that wakes for events and for its end only,
// rather than for a look every 10 ms. A clock that does not pass in real time (tests) keeps
// the sliced wait; other threads have no events to handle and simply sleep.
void QtUiPort::PauseHandlingEvents(Clock& clock, uint32_t ms) {
  if (!OnGuiThread()) {
    clock.SleepMs(ms);
    return;
  }
  if (!clock.PassesInRealTime()) {
    UiPort::PauseHandlingEvents(clock, ms);
    return;
  }
  QEventLoop pause;
  QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &pause, &QEventLoop::quit);
  pause.exec();
}

void QtUiPort::ProcessPendingEvents() {
  if (OnGuiThread()) QCoreApplication::processEvents();
}

}  // namespace ririzuv
