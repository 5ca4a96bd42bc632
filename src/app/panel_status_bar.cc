#include "app/panel_status_bar.h"

#include <QMouseEvent>

namespace ririzuv {

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar1");
  setSizeGripEnabled(false);
  for (int i = 0; i < kPanelCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    // A fixed size in both directions and an opaque background keep a new text inside its own
    // panel: the poll rewrites the trace panels many times a minute, and a label that could
    // grow would relayout and repaint the whole bar and the window beneath it each time.
    label->setText(QStringLiteral("Xy"));  // the height of a line of text, not of an empty one
    label->setFixedSize(kPanelWidths[i], label->sizeHint().height());
    label->clear();
    label->setAutoFillBackground(true);
    addWidget(label);
    panels_[i] = label;
  }
}

QLabel* PanelStatusBar::panel(int index) const {
  return index >= 0 && index < kPanelCount ? panels_[index] : nullptr;
}

void PanelStatusBar::SetPanelText(int panel_index, const QString& text) {
  if (QLabel* label = panel(panel_index)) label->setText(text);
}

QString PanelStatusBar::PanelText(int panel_index) const {
  QLabel* label = panel(panel_index);
  return label ? label->text() : QString();
}

void PanelStatusBar::SetPanelWidth(int panel_index, int width) {
  if (QLabel* label = panel(panel_index)) label->setFixedSize(width, label->height());
}

// The panels are plain labels, so a double click on any of them arrives here too.
void PanelStatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT doubleClicked();
  QStatusBar::mouseDoubleClickEvent(event);
}

}  // namespace ririzuv
