#include "app/qt_form_view.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVariant>

#include "app/image_button.h"

namespace ririzuv {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtFormView::QtFormView(QWidget* window) : window_(window) {}

// Found once by name and remembered: a search walks the whole widget tree, and the monitor
// addresses dozens of controls on every poll.
QWidget* QtFormView::Find(std::string_view control) const {
  if (!window_) return nullptr;
  const QString name = ToQString(control);
  auto known = found_.constFind(name);
  if (known != found_.cend() && known.value()) return known.value();
  QWidget* w = window_->findChild<QWidget*>(name);
  if (w) found_.insert(name, w);
  return w;
}

QTimer* QtFormView::FindTimer(int timer) const {
  if (!window_) return nullptr;
  return window_->findChild<QTimer*>(QStringLiteral("Timer%1").arg(timer));
}

// Labels, buttons, check boxes and edits all publish a "text" property; memos publish their
// text as "plainText".
void QtFormView::SetText(std::string_view control, std::string_view text) {
  QWidget* w = Find(control);
  if (!w) return;
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    // Setting a memo's text lays it out anew and scrolls it to the top, even for the same text.
    const QString q_text = ToQString(text);
    if (memo->toPlainText() != q_text) memo->setPlainText(q_text);
  } else {
    w->setProperty("text", ToQString(text));
  }
}

std::string QtFormView::Text(std::string_view control) const {
  QWidget* w = Find(control);
  if (!w) return {};
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText().toStdString();
  return w->property("text").toString().toStdString();
}

void QtFormView::SetVisible(std::string_view control, bool visible) {
  if (QWidget* w = Find(control)) w->setVisible(visible);
}

// A control's own Visible, not whether its page happens to be on screen.
bool QtFormView::IsVisible(std::string_view control) const {
  QWidget* w = Find(control);
  return w && !w->isHidden();
}

void QtFormView::SetEnabled(std::string_view control, bool enabled) {
  if (QWidget* w = Find(control)) w->setEnabled(enabled);
}

// Programmatic changes must be able to clear every choice of a radio group, which Qt's
// auto-exclusive groups refuse; the exclusivity is lifted for the change only.
void QtFormView::SetChecked(std::string_view control, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(Find(control));
  if (!button) return;
  const bool exclusive = button->autoExclusive();
  if (!checked && exclusive) button->setAutoExclusive(false);
  button->setChecked(checked);
  if (!checked && exclusive) button->setAutoExclusive(true);
}

bool QtFormView::IsChecked(std::string_view control) const {
  auto* button = qobject_cast<QAbstractButton*>(Find(control));
  return button && button->isChecked();
}

// Only the enabled colour groups change, so a disabled label still greys out.
void QtFormView::SetColor(std::string_view control, Rgb color) {
  QWidget* w = Find(control);
  if (!w) return;
  const QColor c(color.r, color.g, color.b);
  QPalette palette = w->palette();
  bool differs = false;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      differs = differs || palette.color(group, role) != c;
      palette.setColor(group, role, c);
    }
  }
  // A new palette repaints the control and its children even when no colour differs.
  if (differs) w->setPalette(palette);
}

// A device caption stays up long enough to read the drive letters: six seconds.
void QtFormView::SetHint(std::string_view control, std::string_view hint) {
  constexpr int kHintHidePauseMs = 6000;
  QWidget* w = Find(control);
  if (!w) return;
  // A tool tip that looks like markup is shown as rich text, and a hint carries a device's
  // caption: such a text is escaped and given as rich text, so it shows exactly as it reads.
  QString tip = ToQString(hint);
  if (Qt::mightBeRichText(tip)) tip = "<p style='white-space:pre'>" + tip.toHtmlEscaped() + "</p>";
  w->setToolTip(tip);
  w->setToolTipDuration(kHintHidePauseMs);
}

void QtFormView::SetImageVariant(std::string_view control, ImageVariant variant) {
  if (auto* image = qobject_cast<ImageButton*>(Find(control))) image->SetVariant(variant);
}

void QtFormView::SetProgress(std::string_view control, int value) {
  if (auto* bar = qobject_cast<QProgressBar*>(Find(control))) bar->setValue(value);
}

void QtFormView::SetWindowTitle(std::string_view title) {
  if (window_) window_->setWindowTitle(ToQString(title));
}

int QtFormView::CurrentPage() const {
  auto* notebook = window_ ? window_->findChild<QStackedWidget*>("Notebook1") : nullptr;
  return notebook ? notebook->currentIndex() : 0;
}

void QtFormView::SetTimerEnabled(int timer, bool enabled) {
  QTimer* t = FindTimer(timer);
  if (!t) return;
  if (t->property(kTimerWithoutWork).toBool()) {
    t->setProperty(kTimerSwitchedOn, enabled);
    return;
  }
  if (enabled && !t->isActive()) t->start();
  if (!enabled) t->stop();
}

bool QtFormView::IsTimerEnabled(int timer) const {
  QTimer* t = FindTimer(timer);
  return t && (t->isActive() || t->property(kTimerSwitchedOn).toBool());
}

}  // namespace ririzuv
