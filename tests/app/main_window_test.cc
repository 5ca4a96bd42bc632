/*
 * Exercises MainWindow on its own, without the program behind it. The tests cover its fixed frame
 * and status bar, the names its controls carry, how page buttons are laid out per product kind,
 * and how clicks, the page and close guards, and sub-page selectors change the current page and
 * button highlights. Button highlight is read through ImageButton::variant, where kYellow marks
 * the selected button and kWhite the others. The last test saves screenshots of every page to
 * RIRIZUV_ARTIFACT_DIR.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "app/image_button.h"
#include "app/panel_status_bar.h"
#include "form/control_names.h"

namespace ririzuv {
namespace {

// Reports a missing name as a test failure and returns null instead of stopping the test.
ImageButton* Button(MainWindow& w, const char* name) {
  auto* button = w.findChild<ImageButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return button;
}

TEST(MainWindowTest, FixedFrameAndStatusBar) {
  MainWindow w;
  EXPECT_EQ(w.objectName(), "TForm1");
  EXPECT_EQ(w.size(), QSize(620, 440));
  // Equal minimum and maximum sizes make the frame impossible to resize.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  const Qt::WindowFlags flags = w.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w.font().family(), "Arial");
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(w.windowTitle(), "RIRI ZUV v0.50.11-4c_Backup");

  PanelStatusBar* bar = w.status_bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), "StatusBar1");
  const int widths[] = {100, 80, 80, 100, 250};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->panel(i)->width(), widths[i]) << i;
  // Panel 5 being null shows that the bar has exactly the five panels checked above.
  EXPECT_EQ(bar->panel(5), nullptr);

  std::array<int, 5> intervals{};
  // Timers are numbered 1 to 5, and none runs until something starts it.
  for (int t = 1; t <= 5; ++t) {
    ASSERT_NE(w.timer(t), nullptr);
    EXPECT_EQ(w.timer(t)->objectName(), QStringLiteral("Timer%1").arg(t));
    EXPECT_FALSE(w.timer(t)->isActive());
    intervals[t - 1] = w.timer(t)->interval();
  }
  EXPECT_EQ(intervals, (std::array<int, 5>{1000, 5000, 1000, 500, 1000}));
}

TEST(MainWindowTest, ControlsCarryTheirFormNames) {
  MainWindow w;
  const char* const kNames[] = {
      // shell and status page
      "Notebook1", "Image_Background", "Image_Background_RAID", "Image_Background_HyBrid",
      "Image_Background_OEM", "Image_Sts", "Image_Setup", "Image_FWUpg", "Image_Email",
      "Image_SMART", "Image_About", "Label17", "Label27", "Panel11", "Label5", "Label7", "Label48",
      "Label25", "Label51", "Label26", "Label52", "Label18", "StaticText1", "CheckBox1",
      "CheckBox3", "Image0_D1", "Image0_D2", "Image0_Log", "Button3", "Button4", "StaticText10",
      "Button5", "Button6", "CheckBox7",
      // schedule
      "Image1_Initialize", "Image1_Schedule", "Notebook3", "CheckBox_Backup", "RadioButton_10min",
      "RadioButton_30min", "RadioButton_1Hour", "RadioButton_3Hour", "Image1_Set",
      "Label_Backup_mess", "Label_Backep_Period",
      // upgrade
      "Image2_D1", "Image2_D2", "Image2_Load", "Image2_Upgrade", "Label54", "Edit9", "Panel1",
      "Label12", "ProgressBar1",
      // e-mail
      "Notebook2", "Image3_Setup", "Image3_HDDFail", "Image3_DeviceRemove", "Edit1", "Edit2",
      "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit10", "Edit11", "Edit12",
      "CheckBox2", "CheckBox4", "CheckBox8", "StringGrid1", "StringGrid2", "Memo4", "Memo6",
      "Memo7", "Image3_OK", "Image3_Ignore", "Image3_Test", "Image3_1P", "Image3_1M", "Image3_2P",
      "Image3_2M",
      // about and SMART
      "Label61", "Label62", "Label63", "Label65", "Image4_Logo", "Image5_HDD1", "Image5_HDD2",
      "StringGrid3", "StringGrid4", "Label21", "Label22", "Label23", "Label24"};
  for (const char* name : kNames) {
    // Exactly one widget per name: zero means the control is missing, and two mean the name is
    // used twice, so a lookup by name would be ambiguous.
    EXPECT_EQ(w.findChildren<QWidget*>(name).size(), 1) << name;
  }

  auto* notebook = w.findChild<QStackedWidget*>("Notebook1");
  ASSERT_EQ(notebook->count(), 6);
  // Each pair holds a control known to sit on a page and that page's accessibleName, in stack
  // order. Example: page 3 must be named E-mail and contain Notebook2.
  const char* const kPageOf[][2] = {{"Label18", "Status"}, {"Image1_Set", "schedule_backup"},
                                    {"Edit9", "Upgrade"},  {"Notebook2", "E-mail"},
                                    {"Label63", "About"},  {"StringGrid4", "SMART"}};
  for (int page = 0; page < 6; ++page) {
    EXPECT_EQ(notebook->widget(page)->accessibleName(), kPageOf[page][1]);
    EXPECT_TRUE(notebook->widget(page)->isAncestorOf(w.findChild<QWidget*>(kPageOf[page][0])))
        << kPageOf[page][0];
  }

  auto* header = w.findChild<QTableWidget*>("StringGrid4");
  QStringList cells;
  // The captions are row 0 of the table's own cells, so item(0, c) must exist for every column.
  for (int c = 0; c < header->columnCount(); ++c) cells << header->item(0, c)->text();
  EXPECT_EQ(cells, QStringList({"ID", "Value", "Worst", "Threshold", "RAW", "Status"}));
  QList<int> widths;
  for (int c = 0; c < header->columnCount(); ++c) widths << header->columnWidth(c);
  EXPECT_EQ(widths, QList<int>({145, 36, 36, 54, 75, 40}));
}

// The names domain code may address (the headless view rejects any other in tests) are all
// controls of the real window; and every named control of the window is among them.
TEST(MainWindowTest, KnownControlsAreTheWindowsControls) {
  MainWindow w;
  for (std::string_view name : KnownControls()) {
    // The view's data is not null-terminated, so the length is passed explicitly.
    const QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    EXPECT_EQ(w.findChildren<QWidget*>(q).size(), 1) << name;
  }
  QStringList unlisted;
  for (QWidget* child : w.findChildren<QWidget*>()) {
    const QString name = child->objectName();
    // Skips Qt's internal widgets, the page containers, the status bar panels, the form itself and
    // the timers, none of which domain code addresses by name.
    if (name.isEmpty() || name.startsWith("qt_") || name.startsWith("Notebook1_") ||
        name.startsWith("StatusBar1") || name.startsWith("TForm") || name.startsWith("Timer")) {
      continue;
    }
    // Any other named widget that IsKnownControl rejects is collected, so one failure message
    // lists every such name.
    if (!IsKnownControl(name.toStdString())) unlisted << name;
  }
  unlisted.sort();
  EXPECT_TRUE(unlisted.isEmpty()) << unlisted.join(' ').toStdString();
}

// A default-constructed window, which the comment in the page test treats as kind 4, starts on the
// Status page showing the detecting text.
TEST(MainWindowTest, StartsOnStatusPageDetecting) {
  MainWindow w;
  EXPECT_EQ(w.current_page(), kPageStatus);
  EXPECT_EQ(w.findChild<QLabel*>("StaticText1")->text(), "Drive detecting");
  for (const char* hidden : {"CheckBox1", "CheckBox3", "Image0_D1", "Image2_D2", "Panel11",
                             "Panel1", "Button5", "CheckBox_Backup", "Image4_Logo"}) {
    EXPECT_TRUE(w.findChild<QWidget*>(hidden)->isHidden()) << hidden;
  }
  EXPECT_EQ(w.findChild<QLabel*>("Label63")->text(), "RAID Management Sofeware");
  EXPECT_EQ(w.findChild<QLabel*>("Label65")->text(), "v0.50.11-4c_Backup");
  EXPECT_EQ(Button(w, "Image_Sts")->variant(), ImageVariant::kYellow);
  EXPECT_EQ(Button(w, "Image_SMART")->variant(), ImageVariant::kWhite);
  EXPECT_EQ(Button(w, "Image0_D1")->variant(), ImageVariant::kYellow);
  EXPECT_EQ(Button(w, "Image0_D2")->variant(), ImageVariant::kWhite);
  EXPECT_EQ(Button(w, "Image5_HDD1")->variant(), ImageVariant::kYellow);
}

TEST(MainWindowTest, PageButtonsFollowProductKind) {
  struct Case {
    uint8_t kind;
    const char* hidden;
    std::array<const char*, 5> shown_in_order;
  };
  // For each kind, one page button is hidden and the other five take the recorded positions in
  // order, so the gap closes up. Example: for kind 0, Image_FWUpg takes slot 1, where Image_Setup
  // would otherwise sit.
  const Case cases[] = {
      {4, "Image_Email", {"Image_Sts", "Image_Setup", "Image_FWUpg", "Image_SMART", "Image_About"}},
      {0, "Image_Setup", {"Image_Sts", "Image_FWUpg", "Image_Email", "Image_SMART", "Image_About"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    MainWindow w(c.kind);
    EXPECT_TRUE(Button(w, c.hidden)->isHidden());
    const auto& recorded = w.recorded_button_positions();
    for (size_t i = 0; i < c.shown_in_order.size(); ++i) {
      ImageButton* button = Button(w, c.shown_in_order[i]);
      EXPECT_FALSE(button->isHidden()) << c.shown_in_order[i];
      EXPECT_EQ(button->pos(), QPoint(recorded[i].left, recorded[i].top)) << c.shown_in_order[i];
    }
  }
}

TEST(MainWindowTest, ClickingPageButtonsSwitchesPagesAndHighlights) {
  MainWindow w;
  w.show();
  std::vector<int> entered;
  // pageEntered fires once per page switch; the list at the end checks both the order and that
  // nothing extra fired.
  QObject::connect(&w, &MainWindow::pageEntered, [&](int page) { entered.push_back(page); });

  QTest::mouseClick(Button(w, "Image_SMART"), Qt::LeftButton);
  EXPECT_EQ(w.current_page(), kPageSmart);
  EXPECT_EQ(Button(w, "Image_SMART")->variant(), ImageVariant::kYellow);
  for (const char* other :
       {"Image_Sts", "Image_Setup", "Image_FWUpg", "Image_Email", "Image_About"}) {
    EXPECT_EQ(Button(w, other)->variant(), ImageVariant::kWhite) << other;
  }

  QTest::mouseClick(Button(w, "Image_About"), Qt::LeftButton);
  EXPECT_EQ(w.current_page(), kPageAbout);
  QTest::mouseClick(Button(w, "Image_Setup"), Qt::LeftButton);
  EXPECT_EQ(w.current_page(), kPageSchedule);
  // Kind 4: the schedule sub-page alone, its tab in the Initialize tab's place.
  EXPECT_TRUE(Button(w, "Image1_Initialize")->isHidden());
  EXPECT_EQ(Button(w, "Image1_Schedule")->pos(), Button(w, "Image1_Initialize")->pos());
  EXPECT_EQ(Button(w, "Image1_Schedule")->variant(), ImageVariant::kYellow);
  EXPECT_EQ(w.findChild<QStackedWidget*>("Notebook3")->currentIndex(), 1);
  EXPECT_EQ(entered, (std::vector<int>{kPageSmart, kPageAbout, kPageSchedule}));
}

TEST(MainWindowTest, PageGuardIgnoresClicks) {
  MainWindow w;
  w.show();
  bool locked = false;
  bool first_pass = true;
  // The guard takes two callables: the first reports a lock, the second the first pass. While
  // first_pass is true, a page click changes neither the page nor the highlight.
  w.SetPageGuard({[&] { return locked; }, [&] { return first_pass; }});

  QTest::mouseClick(Button(w, "Image_FWUpg"), Qt::LeftButton);
  EXPECT_EQ(w.current_page(), kPageStatus);
  EXPECT_EQ(Button(w, "Image_FWUpg")->variant(), ImageVariant::kWhite);

  first_pass = false;
  locked = true;
  // A lock alone also refuses ClickPageButton, which reports the refusal by returning false.
  EXPECT_FALSE(w.ClickPageButton(kButtonSmart));
  EXPECT_EQ(w.current_page(), kPageStatus);
  // The Status page's device selectors still work; the Upgrade page's do not.
  w.SelectStatusDevice(1);
  EXPECT_EQ(w.status_device(), 1);
  EXPECT_FALSE(w.SelectUpgradeDevice(1));
  EXPECT_EQ(w.upgrade_device(), 0);

  locked = false;
  EXPECT_TRUE(w.ClickPageButton(kButtonUpgrade));
  EXPECT_EQ(w.current_page(), kPageUpgrade);
}

TEST(MainWindowTest, ImageButtonSinksWhilePressed) {
  MainWindow w;
  w.show();
  ImageButton* about = Button(w, "Image_About");
  const QPoint rest = about->pos();
  QTest::mousePress(about, Qt::LeftButton);
  // The button moves down 2 px while pressed. The page only changes on release.
  EXPECT_EQ(about->pos(), rest + QPoint(0, 2));
  QTest::mouseRelease(about, Qt::LeftButton);
  EXPECT_EQ(about->pos(), rest);
  EXPECT_EQ(w.current_page(), kPageAbout);
}

TEST(MainWindowTest, SelectorsAndSignals) {
  MainWindow w;
  w.show();
  QStringList clicked;
  QObject::connect(&w, &MainWindow::controlClicked, [&](const QString& n) { clicked << n; });
  int double_clicks = 0;
  QObject::connect(&w, &MainWindow::statusBarDoubleClicked, [&] { ++double_clicks; });

  QTest::mouseClick(Button(w, "Image5_HDD2"), Qt::LeftButton);
  EXPECT_EQ(w.smart_disk(), 1);
  EXPECT_EQ(Button(w, "Image5_HDD1")->variant(), ImageVariant::kWhite);
  EXPECT_EQ(Button(w, "Image5_HDD2")->variant(), ImageVariant::kYellow);

  w.findChild<QWidget*>("Edit6")->setProperty("text", "someone@example.org");
  // Switching the e-mail sub-page to 2 highlights Image3_DeviceRemove and empties Edit6, which was
  // filled just before.
  w.SelectEmailSubPage(2);
  EXPECT_EQ(w.findChild<QStackedWidget*>("Notebook2")->currentIndex(), 2);
  EXPECT_EQ(Button(w, "Image3_DeviceRemove")->variant(), ImageVariant::kYellow);
  EXPECT_EQ(w.findChild<QWidget*>("Edit6")->property("text").toString(), "");

  // Double-clicking panel 2 emits statusBarDoubleClicked exactly once. The earlier disk button
  // click reached controlClicked under its object name.
  QTest::mouseDClick(w.status_bar()->panel(2), Qt::LeftButton);
  EXPECT_EQ(double_clicks, 1);
  EXPECT_TRUE(clicked.contains("Image5_HDD2"));
}

TEST(MainWindowTest, CloseGuardKeepsWindowOpen) {
  MainWindow w;
  w.show();
  bool busy = true;
  // The close guard returns whether closing is allowed. While it returns false, close() fails and
  // the window stays visible.
  w.SetCloseGuard([&] { return !busy; });
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  busy = false;
  EXPECT_TRUE(w.close());
}

TEST(MainWindowTest, Screenshot) {
  MainWindow w;
  w.show();
  // A plausible monitored state, so the picture shows the status page filled in.
  FormView& view = w.form_view();
  for (const char* shown :
       {"CheckBox1", "CheckBox3", "Image0_D1", "Image0_D2", "Image0_Log", "Panel11"}) {
    view.SetVisible(shown, true);
  }
  view.SetChecked("CheckBox1", true);
  view.SetVisible("StaticText1", false);
  view.SetText("Label17", "RAID 1 (Mirror)");
  view.SetText("Label27", "1863 GB");
  view.SetText("Label48", "2.15.0722");
  view.SetText("Label5", "2410");
  view.SetText("Label7", "38");
  view.SetColor("Label5", kBlue);
  view.SetColor("Label7", kBlue);
  view.SetText("Label25", "1863 GB\n");
  view.SetText("Label51", "ST2000DM008-2FR102");
  view.SetText("Label26", "1863 GB\n");
  view.SetText("Label52", "WDC WD20EZAZ-00GGJB0");
  view.SetColor("Label25", kNavy);
  view.SetColor("Label26", kNavy);
  view.SetText("Label18", "Normal");
  w.status_bar()->SetPanelText(1, "Detected OK");

  const QImage shot = w.grab().toImage();
  // The grabbed image is scaled by the device pixel ratio, so the 620×440 check also holds on
  // high-density screens.
  EXPECT_EQ(shot.size(), QSize(620, 440) * shot.devicePixelRatio());
  ASSERT_TRUE(QDir().mkpath(RIRIZUV_ARTIFACT_DIR));
  EXPECT_TRUE(shot.save(RIRIZUV_ARTIFACT_DIR "/main_window.png"));

  // One picture per page, for reviewing the layouts.
  for (int page = 1; page < kPageCount; ++page) {
    w.ShowPage(page);
    EXPECT_TRUE(
        w.grab().save(QStringLiteral(RIRIZUV_ARTIFACT_DIR "/main_window_page%1.png").arg(page)));
  }
  // A kind 0 window shows the e-mail page, which the default window hides, so it is captured
  // separately.
  MainWindow email(0);
  email.show();
  email.ShowPage(kPageEmail);
  email.SelectEmailSubPage(1);
  EXPECT_TRUE(email.grab().save(RIRIZUV_ARTIFACT_DIR "/main_window_kind0_email.png"));
}

}  // namespace
}  // namespace ririzuv
