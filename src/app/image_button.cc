/*
 * Loads up to three pictures at construction and paints the one chosen by the current
 * ImageVariant. When that picture is missing, it draws a framed box with the text instead. A
 * left-button press moves the widget itself 2 pixels down and the release moves it back, before
 * QAbstractButton handles the click.
 */
#include "app/image_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <string>

#include "app/artwork.h"

namespace ririzuv {

ImageButton::ImageButton(QWidget* parent, const QString& object_name, const char* artwork,
                         bool selectable, const QString& text)
    : QAbstractButton(parent) {
  setObjectName(object_name);
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  const std::string base(artwork);
  if (selectable) {
    yellow_ = ArtworkPixmap(base + "_yellow");
    white_ = ArtworkPixmap(base + "_white");
    // A selectable button starts on its White picture, because variant_ starts as kNormal.
    normal_ = white_;
  } else {
    normal_ = ArtworkPixmap(base);
    // A plain button paints the same picture for every variant, so SetVariant changes nothing
    // visible.
    yellow_ = white_ = normal_;
  }
  resize(sizeHint());
}

// Without a picture the button still gets a 92×30 box to draw its text in.
QSize ImageButton::sizeHint() const { return normal_.isNull() ? QSize(92, 30) : normal_.size(); }

void ImageButton::SetVariant(ImageVariant variant) {
  if (variant == variant_) return;
  variant_ = variant;
  update();
}

const QPixmap& ImageButton::CurrentPicture() const {
  switch (variant_) {
    case ImageVariant::kYellow:
      return yellow_;
    case ImageVariant::kWhite:
      return white_;
    case ImageVariant::kNormal:
      break;
  }
  return normal_;
}

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Disabled buttons are drawn at 45% opacity.
  if (!isEnabled()) painter.setOpacity(0.45);
  const QPixmap& picture = CurrentPicture();
  if (!picture.isNull()) {
    painter.drawPixmap(0, 0, picture);
    return;
  }
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// The picture itself moves 2 pixels down while held: a pressed button looks pushed in.
void ImageButton::Sink(bool down) {
  // The guard stops a second press without a release from moving the button more than 2 pixels.
  if (down == sunk_) return;
  sunk_ = down;
  move(x(), y() + (down ? 2 : -2));
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Sink(true);
  QAbstractButton::mousePressEvent(event);
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Sink(false);
  QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace ririzuv
