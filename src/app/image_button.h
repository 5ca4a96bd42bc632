// A clickable picture: the form's image buttons, page buttons and selectors. It carries a normal,
// a Yellow (selected) and a White (not selected) picture and sinks 2 pixels while pressed.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "form/form_view.h"

namespace ririzuv {

class ImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  // `artwork` names the pictures: "<artwork>_yellow" and "<artwork>_white" when `selectable`,
  // else "<artwork>" alone; `text` is drawn when a picture is missing.
  ImageButton(QWidget* parent, const QString& object_name, const char* artwork, bool selectable,
              const QString& text);

  void SetVariant(ImageVariant variant);
  [[nodiscard]] ImageVariant variant() const { return variant_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  [[nodiscard]] const QPixmap& CurrentPicture() const;
  void Sink(bool down);

  QPixmap normal_;
  QPixmap yellow_;
  QPixmap white_;
  ImageVariant variant_ = ImageVariant::kNormal;
  bool sunk_ = false;
};

}  // namespace ririzuv
