/*
 * Ties the SMART page to the main window's signals. Fetched SMART data goes into store_, and the
 * page redraws from store_ on page entry, on a disk choice, or when a fetch finishes. Grid cell
 * changes go to the page, and a double click on Label21 writes the dump files from the same store.
 */
#include "app/smart_page_controller.h"

#include <QTableWidget>

#include "session/smart_hook.h"
#include "smart/smart_dump.h"

namespace ririzuv {
// The members are initialised in declaration order: store_ comes before fetcher_ and view_ before
// page_, so each object exists before it is handed on.
SmartPageController::SmartPageController(MainWindow& window, Monitor& monitor,
                                         ControllerChannel& channel, UiPort& ui, bool virtual_run)
    : window_(window),
      monitor_(monitor),
      ui_(ui),
      virtual_run_(virtual_run),
      fetcher_(channel, store_),
      view_(&window),
      page_(view_, ui) {
  ConnectSmartFetch(monitor_, window_.form_view(), fetcher_,
                    {.refresh_page = [this] { Refresh(); }});
  connect(&window_, &MainWindow::pageEntered, this, [this](int page) {
    if (page == kPageSmart) Refresh();
  });
  connect(&window_, &MainWindow::smartDiskSelected, this, [this](int disk) {
    // A disk choice is ignored while the monitor's current table lists no enclosures.
    if (monitor_.current().count == 0) return;
    page_.SelectDisk(disk);
    Refresh();
  });
  connect(&window_, &MainWindow::controlDoubleClicked, this, [this](const QString& name) {
    if (name == "Label21") SaveDumps();
  });
  if (auto* grid = window_.findChild<QTableWidget*>("StringGrid3")) {
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { page_.CellSelected(column, row); });
  }
}

void SmartPageController::Refresh() {
  // Disk 0 is HDD1; any other index is treated as HDD2 and takes its description from Label52.
  const bool hdd1 = page_.selected_disk() == 0;
  const std::string description = window_.form_view().Text(hdd1 ? "Label51" : "Label52");
  page_.Refresh(store_, {monitor_.displayed_index(), hdd1 ? "HDD1" : "HDD2", description});
}

void SmartPageController::SaveDumps() {
  (void)SaveSmartDumps(SmartDumpFolder(virtual_run_), store_, ui_);
}

}  // namespace ririzuv
