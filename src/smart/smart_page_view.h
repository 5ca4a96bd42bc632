// What the SMART page's logic needs of the window, by control name ("Label23", "StringGrid3",
// "Image5_HDD1"): texts, colours, hints, the disk selectors and the attribute grid. The window
// implements it with widgets; tests record it.
#pragma once

#include <cstdint>
#include <string_view>

namespace ririzuv {

struct PageColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const PageColor&, const PageColor&) = default;
};

class SmartPageView {
 public:
  virtual ~SmartPageView() = default;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  virtual void SetTextColor(std::string_view control, PageColor color) = 0;
  virtual void SetHint(std::string_view control, std::string_view hint) = 0;
  virtual void SetVisible(std::string_view control, bool visible) = 0;
  // A selector shows its yellow picture when selected, its white one otherwise.
  virtual void SetSelected(std::string_view selector, bool selected) = 0;
  virtual void SetGridRowCount(std::string_view grid, int rows) = 0;
  virtual void SetGridCell(std::string_view grid, int row, int column, std::string_view text) = 0;
  virtual void SetGridRowColor(std::string_view grid, int row, PageColor color) = 0;
  // Makes the cell current and gives the grid the keyboard focus.
  virtual void FocusGridCell(std::string_view grid, int column, int row) = 0;
};

}  // namespace ririzuv
