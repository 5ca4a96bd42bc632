// FormView over a real widget tree: controls are found by their objectName under the window,
// timers are the window's QTimers named Timer1..Timer5, the page is Notebook1's index.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "form/form_view.h"

class QTimer;

namespace ririzuv {

// QTimer properties: a timer that has no work, and whether such a timer is switched on.
inline constexpr char kTimerWithoutWork[] = "ririzuv_without_work";
inline constexpr char kTimerSwitchedOn[] = "ririzuv_switched_on";

class QtFormView final : public FormView {
 public:
  explicit QtFormView(QWidget* window);

  void SetText(std::string_view control, std::string_view text) override;
  std::string Text(std::string_view control) const override;
  void SetVisible(std::string_view control, bool visible) override;
  bool IsVisible(std::string_view control) const override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetChecked(std::string_view control, bool checked) override;
  bool IsChecked(std::string_view control) const override;
  void SetColor(std::string_view control, Rgb color) override;
  void SetHint(std::string_view control, std::string_view hint) override;
  void SetImageVariant(std::string_view control, ImageVariant variant) override;
  void SetProgress(std::string_view control, int value) override;

  void SetWindowTitle(std::string_view title) override;
  int CurrentPage() const override;
  void SetTimerEnabled(int timer, bool enabled) override;
  bool IsTimerEnabled(int timer) const override;

 private:
  [[nodiscard]] QWidget* Find(std::string_view control) const;
  [[nodiscard]] QTimer* FindTimer(int timer) const;

  QPointer<QWidget> window_;
  mutable QHash<QString, QPointer<QWidget>> found_;
};

}  // namespace ririzuv
