// The main window TForm1: page buttons, Notebook1 with its six pages, the status bar and the five
// timers. It applies the product kind's appearance and handles page and selector clicks; the
// monitor attaches through form_view(), ui_port(), SetTimerCallback() and the guard inputs.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "form/form_view.h"
#include "form/product_kind.h"
#include "form/ui_port.h"
#include "monitor/monitor_timers.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace ririzuv {

class ImageButton;
class PanelStatusBar;
class QtFormView;
class QtUiPort;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 620;
  static constexpr int kClientHeight = 440;
  static constexpr int kTimerCount = kMonitorTimerCount;

  // What keeps page buttons from switching pages. The defaults read SetUpgradeLocked and
  // SetFirstPass; the monitor plugs in its own flags.
  struct PageGuardInputs {
    std::function<bool()> upgrade_locked;  // the firmware upgrade holds a slot
    std::function<bool()> first_pass;      // the Status page was not yet drawn after detection
  };

  explicit MainWindow(uint8_t product_kind = kBuildProductKind, QWidget* parent = nullptr);
  ~MainWindow() override;

  [[nodiscard]] uint8_t product_kind() const { return kind_; }
  [[nodiscard]] FormView& form_view();
  [[nodiscard]] QtUiPort& ui_port();
  [[nodiscard]] PanelStatusBar* status_bar() const { return status_bar_; }

  // Timer1..Timer5: `callback` runs at every tick of the timer (FormView starts and stops them).
  void SetTimerCallback(int timer, std::function<void()> callback);
  [[nodiscard]] QTimer* timer(int timer) const;

  void SetPageGuard(PageGuardInputs inputs);
  void SetUpgradeLocked(bool locked) { upgrade_locked_ = locked; }
  void SetFirstPass(bool first_pass) { first_pass_ = first_pass; }
  // Asked before the window closes; returning false keeps it open (the guard tells the user).
  void SetCloseGuard(std::function<bool()> may_close) { close_guard_ = std::move(may_close); }

  // Page button handler (button in mask-bit order): ignored while the page guard holds.
  // Returns whether the page was shown.
  bool ClickPageButton(int button);
  // Makes `page` current: Yellow picture for its button, White for the others.
  void ShowPage(int page);
  [[nodiscard]] int current_page() const;

  void SelectStatusDevice(int device);       // Image0_D1 / Image0_D2
  bool SelectUpgradeDevice(int device);      // Image2_D1 / Image2_D2; refused while upgrade-locked
  void SelectSmartDisk(int disk);            // Image5_HDD1 / Image5_HDD2
  void SelectEmailSubPage(int sub_page);     // 0 Setup, 1 HDD_Fail, 2 DeviceRemove
  void SelectScheduleSubPage(int sub_page);  // 0 Initialize (hybrid only), 1 Schedule
  void ShowScheduleSubPage();
  [[nodiscard]] int status_device() const { return status_device_; }
  [[nodiscard]] int upgrade_device() const { return upgrade_device_; }
  [[nodiscard]] int smart_disk() const { return smart_disk_; }
  [[nodiscard]] int email_sub_page() const { return email_sub_page_; }

  // Positions of the six page buttons as laid out, before the product kind closed them up.
  [[nodiscard]] const std::array<ButtonPoint, kPageButtonCount>& recorded_button_positions() const {
    return recorded_;
  }

 Q_SIGNALS:
  void pageEntered(int page);  // a page button switched to `page`
  void statusDeviceSelected(int device);
  void upgradeDeviceSelected(int device);
  void smartDiskSelected(int disk);
  void controlClicked(const QString& name);        // any image button, button or check box, by name
  void controlDoubleClicked(const QString& name);  // Label21
  void statusBarDoubleClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBackground();
  void BuildPageButtons();
  void BuildNotebook();
  void BuildTimers();
  void ApplyProductKind();
  void ApplyInitialState();
  void WireClicks();
  [[nodiscard]] bool PageGuardHolds() const;
  void SetSelectorPair(const char* first, const char* second, int selected);

  uint8_t kind_;
  PanelStatusBar* status_bar_ = nullptr;
  QStackedWidget* notebook_ = nullptr;
  std::array<ImageButton*, kPageButtonCount> page_buttons_{};
  std::array<ButtonPoint, kPageButtonCount> recorded_{};
  std::array<QTimer*, kTimerCount> timers_{};
  std::array<std::function<void()>, kTimerCount> timer_callbacks_{};
  std::unique_ptr<QtFormView> form_view_;
  std::unique_ptr<QtUiPort> ui_port_;

  PageGuardInputs guard_;
  bool upgrade_locked_ = false;
  bool first_pass_ = false;
  std::function<bool()> close_guard_;

  int status_device_ = 0;
  int upgrade_device_ = 0;
  int smart_disk_ = 0;
  int email_sub_page_ = 0;
  int schedule_sub_page_ = 0;
};

}  // namespace ririzuv
