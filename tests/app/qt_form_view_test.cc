/*
 * Drives the name-addressed FormView that MainWindow exposes over its real widgets, and checks the
 * result on the widgets themselves. Text, visibility, colour, checked state, hints, pictures,
 * progress, title, current page and timers are all reached by control name, and a name that
 * matches no control is ignored. The window is never shown.
 */
#include "app/qt_form_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextDocumentFragment>
#include <QTimer>

#include "app/image_button.h"
#include "app/main_window.h"

namespace ririzuv {
namespace {

class QtFormViewTest : public ::testing::Test {
 protected:
  MainWindow window_;
  // view_ is initialized from window_, which works because window_ is declared first.
  FormView& view_ = window_.form_view();
};

TEST_F(QtFormViewTest, TextByNameAcrossControlKinds) {
  view_.SetText("Label18", "45%\n<<<<\nRebuilding");
  view_.SetText("Button3", "Stop HDD1 Scan");
  view_.SetText("Edit1", "25");
  view_.SetText("Memo6", "line 1\nline 2");
  view_.SetText("Panel1", "Process 2 / 3");
  EXPECT_EQ(window_.findChild<QLabel*>("Label18")->text(), "45%\n<<<<\nRebuilding");
  EXPECT_EQ(view_.Text("Label18"), "45%\n<<<<\nRebuilding");
  EXPECT_EQ(view_.Text("Button3"), "Stop HDD1 Scan");
  EXPECT_EQ(view_.Text("Edit1"), "25");
  EXPECT_EQ(window_.findChild<QPlainTextEdit*>("Memo6")->toPlainText(), "line 1\nline 2");
  EXPECT_EQ(view_.Text("Panel1"), "Process 2 / 3");
  // CheckBox1 reads back its initial caption, so Text reports controls that nothing has set yet.
  EXPECT_EQ(view_.Text("CheckBox1"), "Device1");
  // Unknown controls are ignored, not fatal.
  view_.SetText("NoSuchControl", "x");
  EXPECT_EQ(view_.Text("NoSuchControl"), "");
}

TEST_F(QtFormViewTest, VisibilityIsTheControlsOwnFlag) {
  // Label48 lives on the Status page; SMART's Label21 on a page that is not shown.
  EXPECT_TRUE(view_.IsVisible("Label21"));
  view_.SetVisible("Label21", false);
  EXPECT_FALSE(view_.IsVisible("Label21"));
  EXPECT_FALSE(view_.IsVisible("CheckBox1"));
  view_.SetVisible("CheckBox1", true);
  EXPECT_TRUE(view_.IsVisible("CheckBox1"));
  EXPECT_FALSE(view_.IsVisible("NoSuchControl"));
}

TEST_F(QtFormViewTest, ColourSurvivesDisabledGreying) {
  auto* label = window_.findChild<QLabel*>("Label25");
  const QColor disabled_before = label->palette().color(QPalette::Disabled, QPalette::WindowText);
  view_.SetColor("Label25", kRed);
  EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(label->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(255, 0, 0));
  // Only the active and inactive text colours change. The disabled colour is kept, so greying out
  // a disabled label still works.
  EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), disabled_before);
  view_.SetEnabled("Label25", false);
  EXPECT_FALSE(label->isEnabled());
}

TEST_F(QtFormViewTest, RadioChoicesCanAllBeCleared) {
  view_.SetChecked("RadioButton_1Hour", true);
  EXPECT_TRUE(view_.IsChecked("RadioButton_1Hour"));
  view_.SetChecked("RadioButton_3Hour", true);
  // Selecting one radio button clears the other, since they share a group. Unchecking the selected
  // one then leaves none of the four checked.
  EXPECT_FALSE(view_.IsChecked("RadioButton_1Hour"));  // still one group
  view_.SetChecked("RadioButton_3Hour", false);
  for (const char* radio :
       {"RadioButton_10min", "RadioButton_30min", "RadioButton_1Hour", "RadioButton_3Hour"}) {
    EXPECT_FALSE(view_.IsChecked(radio)) << radio;
  }
  view_.SetChecked("CheckBox_Backup", true);
  EXPECT_TRUE(view_.IsChecked("CheckBox_Backup"));
}

TEST_F(QtFormViewTest, HintsPicturesProgressAndTitle) {
  view_.SetHint("Image0_D1", "Virtual RAID [E]");
  EXPECT_EQ(window_.findChild<QWidget*>("Image0_D1")->toolTip(), "Virtual RAID [E]");
  // Hints stay up for 6000 ms.
  EXPECT_EQ(window_.findChild<QWidget*>("Image0_D1")->toolTipDuration(), 6000);
  // A device caption that looks like markup shows as the text it is.
  view_.SetHint("Image0_D2", "<b>Box</b> <img src=x> [F]");
  // Converting the tooltip back from HTML gives the original caption, so its tags are shown as
  // literal text and not rendered.
  EXPECT_EQ(QTextDocumentFragment::fromHtml(window_.findChild<QWidget*>("Image0_D2")->toolTip())
                .toPlainText(),
            "<b>Box</b> <img src=x> [F]");
  view_.SetImageVariant("Image2_D2", ImageVariant::kYellow);
  EXPECT_EQ(window_.findChild<ImageButton*>("Image2_D2")->variant(), ImageVariant::kYellow);
  view_.SetProgress("ProgressBar1", 42);
  EXPECT_EQ(window_.findChild<QProgressBar*>("ProgressBar1")->value(), 42);
  view_.SetWindowTitle("RIRI ZUV v0.50.11-4c_Backup - Virtual RAID [E]");
  EXPECT_EQ(window_.windowTitle(), "RIRI ZUV v0.50.11-4c_Backup - Virtual RAID [E]");
  EXPECT_EQ(view_.CurrentPage(), kPageStatus);
  window_.ShowPage(kPageSmart);
  EXPECT_EQ(view_.CurrentPage(), kPageSmart);
}

TEST_F(QtFormViewTest, TimersStartStopAndCallBack) {
  int ticks = 0;
  window_.SetTimerCallback(4, [&] { ++ticks; });
  view_.SetTimerEnabled(4, true);
  EXPECT_TRUE(view_.IsTimerEnabled(4));
  EXPECT_TRUE(window_.timer(4)->isActive());
  EXPECT_FALSE(view_.IsTimerEnabled(2));
  // Deliver a tick without waiting for one.
  ASSERT_TRUE(QMetaObject::invokeMethod(window_.timer(4), "timeout"));
  EXPECT_EQ(ticks, 1);
  view_.SetTimerEnabled(4, false);
  EXPECT_FALSE(window_.timer(4)->isActive());
  // Timers are numbered 1 to 5. Timer 9 does not exist, so enabling it has no effect and it reads
  // as disabled.
  view_.SetTimerEnabled(9, true);  // no such timer: ignored
  EXPECT_FALSE(view_.IsTimerEnabled(9));
}

}  // namespace
}  // namespace ririzuv
