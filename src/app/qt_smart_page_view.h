// The SMART page drawn with the window's widgets: labels, hints, disk selectors and the
// attribute grid, whose cells are painted by the program in their row's colour.
#pragma once

#include "smart/smart_page_view.h"

class QWidget;

namespace ririzuv {

class QtSmartPageView final : public SmartPageView {
 public:
  // `root` holds the page's controls (the main window); the grid gets its cell painter here.
  explicit QtSmartPageView(QWidget* root);

  void SetText(std::string_view control, std::string_view text) override;
  void SetTextColor(std::string_view control, PageColor color) override;
  void SetHint(std::string_view control, std::string_view hint) override;
  void SetVisible(std::string_view control, bool visible) override;
  void SetSelected(std::string_view selector, bool selected) override;
  void SetGridRowCount(std::string_view grid, int rows) override;
  void SetGridCell(std::string_view grid, int row, int column, std::string_view text) override;
  void SetGridRowColor(std::string_view grid, int row, PageColor color) override;
  void FocusGridCell(std::string_view grid, int column, int row) override;

 private:
  QWidget* root_;
};

}  // namespace ririzuv
