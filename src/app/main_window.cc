/*
 * Builds the main window in a fixed order: backdrops, the column of page buttons, the stacked
 * pages, the numbered timers, then the form view and UI port. The product kind then picks the
 * title, labels, backdrop and which page buttons show, and the initial state hides the controls
 * that wait for the first detection. Page buttons and selector images call methods here that keep
 * the selected device, disk and sub-page. Every named button also emits controlClicked with its
 * name. A page guard built from two flag functions can refuse page and upgrade-device changes.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "app/artwork.h"
#include "app/image_button.h"
#include "app/page_layouts.h"
#include "app/panel_status_bar.h"
#include "app/qt_form_view.h"
#include "app/qt_ui_port.h"

namespace ririzuv {
namespace {

constexpr QRect kNotebookArea{132, 62, kPageWidth, kPageHeight};
constexpr int kButtonColumnLeft = 10;
constexpr int kButtonColumnTop = 70;
// Page buttons start 52 pixels apart, so button 2 is first placed at y = 70 + 2·52 = 174.
constexpr int kButtonPitch = 52;

struct PageButtonArt {
  const char* artwork;
  const char* text;
};
constexpr std::array<PageButtonArt, kPageButtonCount> kPageButtonArt = {{
    {"page_status", "Status"},
    {"page_schedule", "Schedule"},
    {"page_upgrade", "Upgrade"},
    {"page_email", "E-mail"},
    {"page_smart", "SMART"},
    {"page_about", "About"},
}};

// These follow notebook indices, which differ from button order in the last two (About is page 4,
// SMART page 5); kPageOfButton maps a button to its page.
constexpr std::array<const char*, kPageCount> kPageNames = {"Status", "schedule_backup", "Upgrade",
                                                            "E-mail", "About",           "SMART"};

// Uses the view's explicit length, so a name need not be null-terminated.
QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

MainWindow::MainWindow(uint8_t product_kind, QWidget* parent)
    : QMainWindow(parent), kind_(product_kind) {
  setObjectName("TForm1");
  // No maximize hint is requested, and the fixed size set below also prevents resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(":/artwork/ririzuv.png"));
  setFont(QFont("Arial", 9));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  auto* client = new QWidget(this);
  client->setObjectName("TForm1_Client");
  setCentralWidget(client);
  status_bar_ = new PanelStatusBar(this);
  setStatusBar(status_bar_);
  setFixedSize(kClientWidth, kClientHeight);

  BuildBackground();
  BuildPageButtons();
  BuildNotebook();
  BuildTimers();
  form_view_ = std::make_unique<QtFormView>(this);
  ui_port_ = std::make_unique<QtUiPort>(this, status_bar_);
  // By default the guard reads this window's own upgrade_locked_ and first_pass_; SetPageGuard can
  // replace either input.
  guard_ = {[this] { return upgrade_locked_; }, [this] { return first_pass_; }};

  ApplyProductKind();
  ApplyInitialState();
  // WireClicks connects only the buttons that exist at this point, so a button created later gets
  // no controlClicked.
  WireClicks();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the primary screen's available area; with no screen it stays where Qt
    // placed it.
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() = default;

FormView& MainWindow::form_view() { return *form_view_; }
QtUiPort& MainWindow::ui_port() { return *ui_port_; }

void MainWindow::BuildBackground() {
  QWidget* client = centralWidget();
  // The three product backdrops are kept hidden; the kind copies one into Image_Background.
  for (auto [name, artwork] : {std::pair{"Image_Background_RAID", "background_raid"},
                               std::pair{"Image_Background_HyBrid", "background_hybrid"},
                               std::pair{"Image_Background_OEM", "background_oem"}}) {
    auto* label = new QLabel(client);
    label->setObjectName(name);
    label->setPixmap(ArtworkPixmap(artwork));
    label->setGeometry(0, 0, kClientWidth, kClientHeight);
    label->hide();
  }
  auto* background = new QLabel(client);
  background->setObjectName("Image_Background");
  background->setGeometry(0, 0, kClientWidth, kClientHeight);
  background->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // lower() puts the visible backdrop beneath every sibling, including the hidden backdrops made
  // before it.
  background->lower();
}

void MainWindow::BuildPageButtons() {
  for (int b = 0; b < kPageButtonCount; ++b) {
    const ButtonPoint at{kButtonColumnLeft, kButtonColumnTop + b * kButtonPitch};
    page_buttons_[b] = new ImageButton(centralWidget(), Name(kPageButtonNames[b]),
                                       kPageButtonArt[b].artwork, true, kPageButtonArt[b].text);
    page_buttons_[b]->move(at.left, at.top);
    // The first position is kept in recorded_, so PlacePageButtons always starts from the original
    // column.
    recorded_[b] = at;
  }
}

void MainWindow::BuildNotebook() {
  notebook_ = new QStackedWidget(centralWidget());
  notebook_->setObjectName("Notebook1");
  notebook_->setGeometry(kNotebookArea);
  using Builder = void (*)(QWidget*);
  constexpr std::array<Builder, kPageCount> kBuilders = {BuildStatusPage,  BuildSchedulePage,
                                                         BuildUpgradePage, BuildEmailPage,
                                                         BuildAboutPage,   BuildSmartPage};
  for (int p = 0; p < kPageCount; ++p) {
    auto* page = new QWidget(notebook_);
    // Each page is named from kPageNames, e.g. Notebook1_schedule_backup, and gets that name for
    // accessibility too.
    page->setObjectName(QStringLiteral("Notebook1_%1").arg(kPageNames[p]));
    page->setAccessibleName(kPageNames[p]);
    // Builder p must build page p, because ShowPage's page numbers are notebook indices.
    kBuilders[p](page);
    notebook_->addWidget(page);
  }
}

void MainWindow::BuildTimers() {
  for (int i = 0; i < kTimerCount; ++i) {
    auto* t = new QTimer(this);
    t->setObjectName(QStringLiteral("Timer%1").arg(i + 1));
    // Timer i+1 takes its interval and work flag from MonitorTimers()[i]; the timers are created
    // here but not started.
    t->setInterval(static_cast<int>(MonitorTimers()[i].interval.count()));
    // A timer whose tick does nothing keeps its on/off state without waking the program.
    if (!MonitorTimers()[i].has_work) t->setProperty(kTimerWithoutWork, true);
    connect(t, &QTimer::timeout, this, [this, i] {
      // Until SetTimerCallback fills the slot, a tick does nothing.
      if (timer_callbacks_[i]) timer_callbacks_[i]();
    });
    timers_[i] = t;
  }
}

void MainWindow::ApplyProductKind() {
  const ProductAppearance look = AppearanceOf(kind_);
  FormView& view = *form_view_;
  view.SetWindowTitle(ProductTitle(kind_));
  view.SetText("Label63", look.product_label);
  view.SetText("Label65", kVersionText);
  // look.background names one of the hidden backdrops; if either label is not found,
  // Image_Background stays empty.
  auto* source = findChild<QLabel*>(Name(look.background));
  auto* background = findChild<QLabel*>("Image_Background");
  if (source && background) background->setPixmap(source->pixmap());
  for (const char* hidden :
       {"CheckBox_Backup", "Image4_Logo", "Label61", "Label62", "Image_Background_OEM"}) {
    view.SetVisible(hidden, false);
  }
  // Placement starts from recorded_, not from the current positions, so applying the kind again
  // does not shift buttons twice.
  const PageButtonPlacements placements = PlacePageButtons(recorded_, look.page_mask);
  for (int b = 0; b < kPageButtonCount; ++b) {
    page_buttons_[b]->move(placements[b].at.left, placements[b].at.top);
    page_buttons_[b]->setVisible(placements[b].shown);
  }
}

// The picture the program shows before the first detection has ended.
void MainWindow::ApplyInitialState() {
  FormView& view = *form_view_;
  for (const char* hidden :
       {"Panel1",    "Panel8",    "Panel11",   "Image0_Log", "Memo1",     "Memo2",     "Memo7",
        "Button3",   "Button4",   "Button5",   "Button6",    "CheckBox1", "CheckBox3", "BitBtn2",
        "CheckBox6", "CheckBox7", "Image0_D1", "Image0_D2",  "Image2_D1", "Image2_D2"}) {
    view.SetVisible(hidden, false);
  }
  view.SetText("StaticText1", "Drive detecting");
  ShowPage(kPageStatus);
  SetSelectorPair("Image0_D1", "Image0_D2", status_device_);
  SetSelectorPair("Image5_HDD1", "Image5_HDD2", smart_disk_);
  SetSelectorPair("Image2_D1", "Image2_D2", upgrade_device_);
  // On a schedule-only kind this already hides the Initialize tab, before any click.
  ShowScheduleSubPage();
  SelectEmailSubPage(email_sub_page_);
  ShowPage(kPageStatus);
}

void MainWindow::WireClicks() {
  for (int b = 0; b < kPageButtonCount; ++b) {
    connect(page_buttons_[b], &QAbstractButton::clicked, this, [this, b] { ClickPageButton(b); });
  }
  auto on_click = [this](const char* name, auto handler) {
    // Names the page builders did not create are skipped without error.
    if (auto* button = findChild<QAbstractButton*>(name)) {
      connect(button, &QAbstractButton::clicked, this, handler);
    }
  };
  on_click("Image0_D1", [this] { SelectStatusDevice(0); });
  on_click("Image0_D2", [this] { SelectStatusDevice(1); });
  on_click("Image2_D1", [this] { SelectUpgradeDevice(0); });
  on_click("Image2_D2", [this] { SelectUpgradeDevice(1); });
  on_click("Image5_HDD1", [this] { SelectSmartDisk(0); });
  on_click("Image5_HDD2", [this] { SelectSmartDisk(1); });
  on_click("Image3_Setup", [this] { SelectEmailSubPage(0); });
  on_click("Image3_HDDFail", [this] { SelectEmailSubPage(1); });
  on_click("Image3_DeviceRemove", [this] { SelectEmailSubPage(2); });
  on_click("Image1_Initialize", [this] { SelectScheduleSubPage(0); });
  on_click("Image1_Schedule", [this] { SelectScheduleSubPage(1); });

  // Every named control also reports its clicks by name, for the subsystems that own them.
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    const QString name = button->objectName();
    if (name.isEmpty()) continue;
    // Buttons wired above also emit this, so one click both updates the state here and reaches the
    // owning subsystem; unnamed buttons are left out.
    connect(button, &QAbstractButton::clicked, this, [this, name] { Q_EMIT controlClicked(name); });
  }
  // Label21 is a QLabel with no click signal, so its double-clicks are caught through the event
  // filter.
  if (auto* countdown = findChild<QLabel*>("Label21")) countdown->installEventFilter(this);
  connect(status_bar_, &PanelStatusBar::doubleClicked, this, &MainWindow::statusBarDoubleClicked);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    Q_EMIT controlDoubleClicked(watched->objectName());
    // Returning true consumes the double-click, so the label itself never receives it.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::SetTimerCallback(int timer, std::function<void()> callback) {
  // Timers are numbered from 1, like Timer1; numbers outside 1..kTimerCount, e.g. 0, are ignored.
  if (timer >= 1 && timer <= kTimerCount) timer_callbacks_[timer - 1] = std::move(callback);
}

QTimer* MainWindow::timer(int timer) const {
  // Uses the same 1-based numbering; an out-of-range number gives nullptr.
  return timer >= 1 && timer <= kTimerCount ? timers_[timer - 1] : nullptr;
}

void MainWindow::SetPageGuard(PageGuardInputs inputs) {
  // An empty input falls back to this window's own flag, so guard_ never holds an empty function.
  if (!inputs.upgrade_locked) inputs.upgrade_locked = [this] { return upgrade_locked_; };
  if (!inputs.first_pass) inputs.first_pass = [this] { return first_pass_; };
  guard_ = std::move(inputs);
}

bool MainWindow::PageGuardHolds() const { return guard_.upgrade_locked() || guard_.first_pass(); }

bool MainWindow::ClickPageButton(int button) {
  // Refused while either guard input is true; returning false tells the caller that nothing
  // changed.
  if (button < 0 || button >= kPageButtonCount || PageGuardHolds()) return false;
  const int page = kPageOfButton[button];
  ShowPage(page);
  // Entering these pages redraws their tabs or selectors from the stored choice.
  switch (page) {
    case kPageSchedule:
      ShowScheduleSubPage();
      break;
    case kPageUpgrade:
      SetSelectorPair("Image2_D1", "Image2_D2", upgrade_device_);
      break;
    case kPageEmail:
      SelectEmailSubPage(email_sub_page_);
      break;
    case kPageSmart:
      SetSelectorPair("Image5_HDD1", "Image5_HDD2", smart_disk_);
      break;
    default:
      break;
  }
  // Emitted only after the page and its selectors are shown.
  Q_EMIT pageEntered(page);
  return true;
}

void MainWindow::ShowPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  for (int b = 0; b < kPageButtonCount; ++b) {
    // The button whose page is shown turns Yellow and every other one turns White.
    page_buttons_[b]->SetVariant(kPageOfButton[b] == page ? ImageVariant::kYellow
                                                          : ImageVariant::kWhite);
  }
  notebook_->setCurrentIndex(page);
}

int MainWindow::current_page() const { return notebook_->currentIndex(); }

void MainWindow::SetSelectorPair(const char* first, const char* second, int selected) {
  // selected 0 lights the first image and 1 the second; any other value leaves both White.
  form_view_->SetImageVariant(first, selected == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
  form_view_->SetImageVariant(second, selected == 1 ? ImageVariant::kYellow : ImageVariant::kWhite);
}

void MainWindow::SelectStatusDevice(int device) {
  status_device_ = device;
  SetSelectorPair("Image0_D1", "Image0_D2", device);
  Q_EMIT statusDeviceSelected(device);
}

bool MainWindow::SelectUpgradeDevice(int device) {
  // Only the Upgrade selector checks the lock; the Status and SMART selectors change regardless.
  if (guard_.upgrade_locked()) return false;
  upgrade_device_ = device;
  SetSelectorPair("Image2_D1", "Image2_D2", device);
  Q_EMIT upgradeDeviceSelected(device);
  return true;
}

void MainWindow::SelectSmartDisk(int disk) {
  smart_disk_ = disk;
  SetSelectorPair("Image5_HDD1", "Image5_HDD2", disk);
  Q_EMIT smartDiskSelected(disk);
}

void MainWindow::SelectEmailSubPage(int sub_page) {
  // Only 0, 1 and 2 are accepted, one for each of the three tabs.
  if (sub_page < 0 || sub_page > 2) return;
  email_sub_page_ = sub_page;
  constexpr std::array<const char*, 3> kTabs = {"Image3_Setup", "Image3_HDDFail",
                                                "Image3_DeviceRemove"};
  for (int t = 0; t < 3; ++t) {
    form_view_->SetImageVariant(kTabs[t],
                                t == sub_page ? ImageVariant::kYellow : ImageVariant::kWhite);
  }
  form_view_->SetText("Edit6", "");
  form_view_->SetText("Edit7", "");
  // Notebook2's index follows the tab number; if it is not found, only the tab pictures change.
  if (auto* notebook = findChild<QStackedWidget*>("Notebook2")) notebook->setCurrentIndex(sub_page);
}

void MainWindow::SelectScheduleSubPage(int sub_page) {
  if (sub_page < 0 || sub_page > 1) return;
  schedule_sub_page_ = sub_page;
  ShowScheduleSubPage();
}

// The Initialize sub-page serves only the hybrid product; where the kind offers the schedule
// alone, its tab disappears and the Schedule tab takes its place.
void MainWindow::ShowScheduleSubPage() {
  auto* initialize = findChild<ImageButton*>("Image1_Initialize");
  auto* schedule = findChild<ImageButton*>("Image1_Schedule");
  auto* notebook = findChild<QStackedWidget*>("Notebook3");
  if (!initialize || !schedule || !notebook) return;
  if (AppearanceOf(kind_).schedule_only) {
    initialize->hide();
    schedule->move(initialize->pos());
    // Forcing sub-page 1 means that even SelectScheduleSubPage(0) ends on the Schedule sub-page
    // for these kinds.
    schedule_sub_page_ = 1;
  }
  initialize->SetVariant(schedule_sub_page_ == 0 ? ImageVariant::kYellow : ImageVariant::kWhite);
  schedule->SetVariant(schedule_sub_page_ == 1 ? ImageVariant::kYellow : ImageVariant::kWhite);
  notebook->setCurrentIndex(schedule_sub_page_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Without a close guard the close always proceeds; a guard returning false keeps the window
  // open.
  if (close_guard_ && !close_guard_()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace ririzuv
