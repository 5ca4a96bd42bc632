// The SMART page in the desktop program: the monitor's SMART requests run the fetch into the
// program's SMART buffers, the page is redrawn when it is shown, a disk is chosen or fresh data
// arrives, grid cells report to the status bar, and a double click on the countdown writes the
// dump files.
#pragma once

#include <QObject>
#include <memory>

#include "app/main_window.h"
#include "app/qt_smart_page_view.h"
#include "monitor/monitor.h"
#include "smart/smart_fetch.h"
#include "smart/smart_page.h"
#include "smart/smart_store.h"

namespace ririzuv {

class SmartPageController : public QObject {
  Q_OBJECT

 public:
  SmartPageController(MainWindow& window, Monitor& monitor, ControllerChannel& channel, UiPort& ui,
                      bool virtual_run);

  // Redraws the page for the shown enclosure and the chosen disk.
  void Refresh();
  void SaveDumps();

  const SmartStore& store() const { return store_; }
  const SmartPage& page() const { return page_; }

 private:
  MainWindow& window_;
  Monitor& monitor_;
  UiPort& ui_;
  bool virtual_run_;
  SmartStore store_;
  SmartFetcher fetcher_;
  QtSmartPageView view_;
  SmartPage page_;
};

}  // namespace ririzuv
