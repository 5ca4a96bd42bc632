// A SmartPageView that keeps what the page logic drew, for tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "smart/smart_page_view.h"

namespace ririzuv::testing {

// Every setter writes into the entry named by its control, creating a default one first, so an
// untouched control reads as visible and unselected with empty text.
class RecordingSmartView final : public SmartPageView {
 public:
  struct Control {
    std::string text;
    PageColor color{};
    std::string hint;
    bool visible = true;
    bool selected = false;
  };
  void SetText(std::string_view c, std::string_view t) override {
    controls[std::string(c)].text = t;
  }
  void SetTextColor(std::string_view c, PageColor color) override {
    controls[std::string(c)].color = color;
  }
  void SetHint(std::string_view c, std::string_view h) override {
    controls[std::string(c)].hint = h;
  }
  void SetVisible(std::string_view c, bool v) override { controls[std::string(c)].visible = v; }
  void SetSelected(std::string_view c, bool s) override { controls[std::string(c)].selected = s; }
  // Resizing discards all cells and row colours; each row gets six empty columns.
  void SetGridRowCount(std::string_view, int rows) override {
    cells.assign(rows, std::vector<std::string>(6));
    row_colors.assign(rows, PageColor{});
  }
  // at() throws for a row or column outside the grid, which fails the test instead of writing out
  // of bounds.
  void SetGridCell(std::string_view, int row, int column, std::string_view text) override {
    cells.at(row).at(column) = text;
  }
  void SetGridRowColor(std::string_view, int row, PageColor color) override {
    row_colors.at(row) = color;
  }
  // Each focus is kept in call order as a column, row pair.
  void FocusGridCell(std::string_view, int column, int row) override {
    focused.push_back({column, row});
  }

  std::map<std::string, Control> controls;
  std::vector<std::vector<std::string>> cells;
  std::vector<PageColor> row_colors;
  std::vector<std::pair<int, int>> focused;
};

}  // namespace ririzuv::testing
