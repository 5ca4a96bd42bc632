// Page 5: SMART attributes of the chosen member disk, rated row by row.
#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {

void BuildSmartPage(QWidget* page) {
  using namespace form;
  Image(page, "Image5_HDD1", "hdd1", true, "HDD1", {8, 4});
  Image(page, "Image5_HDD2", "hdd2", true, "HDD2", {106, 4});
  Label(page, "Label21", {212, 9, 260, 22}, Qt::AlignRight | Qt::AlignVCenter);
  QLabel* title = Label(page, "Label22", {8, 40, 464, 20});
  SetPointSize(title, 9, true);

  // The six column widths add up to 386, and 2 more gives 388; the rows grid below adds another 16
  // beside its always-on scroll bar.
  constexpr int kGridWidth = 145 + 36 + 36 + 54 + 75 + 40 + 2;
  // The header is a one-row grid with no scroll bar, selection or focus, so it only labels the
  // columns of StringGrid3, which starts just below it at y 64 + 20 = 84.
  QTableWidget* header =
      Grid(page, "StringGrid4", {8, 64, kGridWidth, 20}, 1, {145, 36, 36, 54, 75, 40}, 18);
  header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  header->setSelectionMode(QAbstractItemView::NoSelection);
  header->setFocusPolicy(Qt::NoFocus);
  const char* const kHeader[] = {"ID", "Value", "Worst", "Threshold", "RAW", "Status"};
  for (int c = 0; c < 6; ++c) {
    QTableWidgetItem* cell = header->item(0, c);
    cell->setText(kHeader[c]);
    // Only the header cells get the tinted background, which sets them apart from the data rows.
    cell->setBackground(QColor(0xE3, 0xE8, 0xEF));
  }
  // The rows grid starts with zero rows; rows are added later when the page is drawn.
  QTableWidget* rows =
      Grid(page, "StringGrid3", {8, 84, kGridWidth + 16, 204}, 0, {145, 36, 36, 54, 75, 40}, 16);
  rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The columns are narrow by design; small type, clipped rather than elided.
  for (QTableWidget* grid : {header, rows}) {
    SetPointSize(grid, 8);
    grid->setTextElideMode(Qt::ElideNone);
    grid->setWordWrap(false);
  }

  // The verdict and the line under it sit below the rows grid, which ends at y 84 + 204 = 288.
  QLabel* verdict = Label(page, "Label23", {8, 294, 464, 22});
  SetPointSize(verdict, 10, true);
  Label(page, "Label24", {8, 318, 464, 22});
}

}  // namespace ririzuv
