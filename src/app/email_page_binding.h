// The E-mail page's widgets joined to its Qt-free logic: the view the logic drives (fields,
// check boxes, the security choice, the two recipient grids) and the signals that call it.
#pragma once

#include <QPointer>
#include <QWidget>

#include "mail/email_page.h"
#include "form/form_view.h"

namespace ririzuv {

class MainWindow;

class QtEmailPageView final : public mail::EmailPageView {
 public:
  QtEmailPageView(QWidget* window, FormView& form) : window_(window), form_(form) {}

  void SetText(std::string_view control, std::string_view text) override;
  std::string Text(std::string_view control) const override;
  void SetVisible(std::string_view control, bool visible) override {
    form_.SetVisible(control, visible);
  }
  void SetChecked(std::string_view control, bool checked) override {
    form_.SetChecked(control, checked);
  }
  bool IsChecked(std::string_view control) const override { return form_.IsChecked(control); }
  void SetGridRows(std::string_view grid, const std::vector<std::string>& rows) override;
  int SelectedRow(std::string_view grid) const override;

 private:
  template <typename T>
  T* Find(std::string_view control) const;

  QPointer<QWidget> window_;
  FormView& form_;
};

// Connects the page's controls to `page`: opening the page, typing, the grids, the add,
// remove, OK, Ignore and test images and the login switch.
void BindEmailPage(MainWindow& window, mail::EmailPage& page);

}  // namespace ririzuv
