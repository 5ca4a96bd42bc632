/*
 * Tests the window's UiPort without showing any dialog: SetUp installs a presenter that records
 * each box the port presents, and notes whether it ran on the GUI thread. OffGuiThread runs work
 * on a std::thread while the test thread keeps pumping events, so the port's cross-thread paths
 * for messages, status panels and pauses can finish. The fixture's ui_ reference is bound to
 * window_'s port, so window_ must stay declared before it.
 */
#include "app/qt_ui_port.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <thread>

#include "app/main_window.h"
#include "app/panel_status_bar.h"
#include "platform/clock.h"

namespace ririzuv {
namespace {

// What the presenter saw of one box. on_gui_thread compares the presenting thread with the
// application object's thread at the moment the presenter ran.
struct ShownBox {
  QString text, title;
  QMessageBox::Icon icon;
  bool on_gui_thread;
};

class QtUiPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.ui_port().SetPresenter([this](QMessageBox& box) {
      shown_.push_back({box.text(), box.windowTitle(), box.icon(),
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    });
  }

  // Runs `work` on another thread while this (the GUI) thread keeps serving events.
  template <typename F>
  void OffGuiThread(F work) {
    // Atomic because the worker writes it while the GUI loop reads it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    while (!done) QCoreApplication::processEvents();
    // The loop has already seen done, so this join returns at once. It is still needed: destroying
    // a joinable std::thread calls std::terminate.
    worker.join();
  }

  MainWindow window_;
  // Initialised from window_, which works only because window_ is declared, and so constructed,
  // first.
  UiPort& ui_ = window_.ui_port();
  std::vector<ShownBox> shown_;
};

// Checks the icon mapping kError → Critical, kExclamation → Warning and kNone → NoIcon, and that
// an empty caption reaches the box empty.
TEST_F(QtUiPortTest, CaptionAndIcon) {
  ui_.ShowMessage("Bad file", "Error", MessageIcon::kError);
  ui_.ShowMessage("Schedule Backup Setting fail!\n Please try again!", "Setting",
                  MessageIcon::kExclamation);
  ui_.ShowMessage("Schedule Backup Setting OK!", "Setting", MessageIcon::kNone);
  ui_.ShowMessage("Invalid Drive", "", MessageIcon::kNone);
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[0].icon, QMessageBox::Critical);
  EXPECT_EQ(shown_[0].title, "Error");
  EXPECT_EQ(shown_[1].icon, QMessageBox::Warning);
  EXPECT_EQ(shown_[1].text, "Schedule Backup Setting fail!\n Please try again!");
  EXPECT_EQ(shown_[2].icon, QMessageBox::NoIcon);
  EXPECT_EQ(shown_[3].title, "");
  EXPECT_EQ(shown_[3].icon, QMessageBox::NoIcon);
}

TEST_F(QtUiPortTest, MessagesFromWorkerThreadsShowOnGuiThreadAndBlock) {
  size_t seen_after_return = 0;
  OffGuiThread([&] {
    ui_.ShowMessage("Firmware Upgrade 3/3 completed!\n", "Firmware Upgrade Message",
                    MessageIcon::kExclamation);
    // Read on the worker right after ShowMessage returns. A count of 1 proves that the call waited
    // until the GUI thread had presented the box.
    seen_after_return = shown_.size();  // the box was already shown when the call returned
  });
  EXPECT_EQ(seen_after_return, 1u);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(shown_[0].on_gui_thread);
  EXPECT_EQ(shown_[0].title, "Firmware Upgrade Message");
}

TEST_F(QtUiPortTest, StatusPanelsFromAnyThread) {
  ui_.SetStatusPanel(4, "SPI Erase OK");
  EXPECT_EQ(window_.status_bar()->PanelText(4), "SPI Erase OK");
  OffGuiThread([&] { ui_.SetStatusPanel(0, "5x,01"); });
  // The worker can set done before the loop in OffGuiThread has delivered the update it queued, so
  // one more pump is needed before panel 0 is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.status_bar()->PanelText(0), "5x,01");
  // Indices 7 and -1 are only required not to crash. Nothing checks what they do.
  ui_.SetStatusPanel(7, "ignored");
  ui_.SetStatusPanel(-1, "ignored");
  OffGuiThread([&] { ui_.ProcessPendingEvents(); });  // a no-op there, and no crash
}

// A pause between queries keeps the window handling events, on either kind of clock, and lasts
// its length on that clock.
TEST_F(QtUiPortTest, PauseHandlesEventsOnEitherClock) {
  for (bool real_time : {true, false}) {
    SystemClock system;
    ManualClock manual;
    Clock& clock = real_time ? static_cast<Clock&>(system) : manual;
    int handled = 0;
    // Queued, so it runs only if the pause serves the event loop. handled == 1 shows that it did.
    QMetaObject::invokeMethod(&window_, [&] { ++handled; }, Qt::QueuedConnection);
    const auto start = clock.SinceStart();
    ui_.PauseHandlingEvents(clock, 30);
    EXPECT_EQ(handled, 1) << real_time;
    // On the manual clock this passes only if the pause itself advances the clock by at least 30
    // ms.
    EXPECT_GE(clock.SinceStart() - start, std::chrono::milliseconds(30)) << real_time;
  }
  ManualClock manual;
  // Off the GUI thread, the manual clock must end exactly 200 ms on, not merely at least 200 ms.
  OffGuiThread([&] { ui_.PauseHandlingEvents(manual, 200); });
  EXPECT_EQ(manual.SinceStart(), std::chrono::milliseconds(200)) << "off the GUI thread: a sleep";
}

}  // namespace
}  // namespace ririzuv

namespace ririzuv {
namespace {

// Boxes show plain text (a device text like "<b>x</b>" is not markup), and the system
// information's "=" rules line up because its box uses a fixed-pitch font.
TEST(QtUiPortBoxTest, PlainTextAndFixedPitchSystemInformation) {
  MainWindow window;
  std::vector<std::pair<Qt::TextFormat, bool>> seen;
  window.ui_port().SetPresenter([&](QMessageBox& box) {
    // Records the text format and whether the box's font resolves to a fixed-pitch face.
    seen.emplace_back(box.textFormat(), QFontInfo(box.font()).fixedPitch());
  });
  window.ui_port().ShowMessage("<b>model</b>", "Message", MessageIcon::kNone);
  window.ui_port().ShowMessage("=====\nBoard\n=====", kSystemInformationCaption,
                               MessageIcon::kNone);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, Qt::PlainText);
  EXPECT_EQ(seen[1].first, Qt::PlainText);
  // Only the system information box is required to be fixed-pitch. The first box's font is not
  // checked.
  EXPECT_TRUE(seen[1].second);
}

}  // namespace
}  // namespace ririzuv
