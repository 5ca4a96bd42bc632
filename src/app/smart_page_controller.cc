#include "app/smart_page_controller.h"

#include <QTableWidget>

#include "smart/smart_dump.h"

namespace ririzuv {
namespace {

constexpr int kSmartPage = 5;

}  // namespace

SmartPageController::SmartPageController(MainWindow& window, Monitor& monitor,
                                         ControllerChannel& channel, UiPort& ui, bool virtual_run)
    : window_(window),
      monitor_(monitor),
      ui_(ui),
      virtual_run_(virtual_run),
      fetcher_(channel, store_),
      view_(&window),
      page_(view_, ui) {
  monitor_.hooks.smart_fetch = [this](uint8_t feature) { Fetch(feature); };
  connect(&window_, &MainWindow::pageEntered, this, [this](int page) {
    if (page == kSmartPage) Refresh();
  });
  connect(&window_, &MainWindow::smartDiskSelected, this, [this](int disk) {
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

void SmartPageController::Fetch(uint8_t feature) {
  FormView& view = window_.form_view();
  const DetectionTables& tables = monitor_.current();
  if (tables.count == 0 || (!view.IsChecked("CheckBox1") && !view.IsChecked("CheckBox3"))) return;
  const std::vector<SmartFetchTarget> targets = SmartFetchTargets(
      tables, [this](int drive) { return monitor_.records()[drive].member_flags(); });
  const SmartPassResult result = fetcher_.RunPass(feature, targets);
  if (feature == kSmartReadThresholds) {
    monitor_.flags.SmartThresholdsRead = result.ok ? 1 : 0;
  } else if (view.CurrentPage() == kSmartPage) {
    Refresh();
  }
}

void SmartPageController::Refresh() {
  const bool hdd1 = page_.selected_disk() == 0;
  const std::string description = window_.form_view().Text(hdd1 ? "Label51" : "Label52");
  page_.Refresh(store_, {monitor_.displayed_index(), hdd1 ? "HDD1" : "HDD2", description});
}

void SmartPageController::SaveDumps() {
  (void)SaveSmartDumps(SmartDumpFolder(virtual_run_), store_, ui_);
}

}  // namespace ririzuv
