// The E-mail page of the mailing family member (kind 0) in the real window, offscreen: typed
// settings saved with OK, reloaded by the mail worker, and the test mail delivered to a
// loopback SMTP server while the window keeps running.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/qt_pump.h"
#include "app/desktop_program.h"
#include "app/qt_ui_port.h"
#include "form/control_names.h"
#include "mail/smtp_test_server.h"

namespace ririzuv {
namespace {

using Steady = std::chrono::steady_clock;

using testing::PumpUntil;

// Fixture that runs the whole program around the real window, with kind 0 passed to the Shell and
// a virtual back end selected by use_virtual. SetUp waits for the program's first pass to finish,
// so page clicks in the tests are accepted. Each test gets its own empty configuration directory.
class EmailPageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name carries the process id, so test processes running at the same time do not
    // share settings. It is removed before use and again in TearDown, so no stored settings carry
    // over between tests.
    config_ = std::filesystem::temp_directory_path() /
              ("ririzuv-email-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(config_);
    // Any settings path the program derives from XDG_CONFIG_HOME now falls inside the temporary
    // directory.
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    AppOptions options;
    options.use_virtual = true;
    shell_ = std::make_unique<Shell>(options, 0);
    std::string error;
    program_ = DesktopProgram::Create(*shell_, error);
    ASSERT_TRUE(program_) << error;
    // Every message box the window would present goes to this presenter, which keeps only its
    // text. The tests wait for shown_ to become non-empty to learn the outcome of a send.
    shell_->window().ui_port().SetPresenter(
        [this](QMessageBox& box) { shown_.push_back(box.text().toStdString()); });
    program_->FormCreate();
    shell_->window().show();
    // Page clicks are refused while the first pass runs (see the page guard test in
    // main_window_test), so the tests may only start once FirstPass is 0.
    ASSERT_TRUE(PumpUntil([&] { return program_->monitor().flags.FirstPass.load() == 0; }));
  }
  void TearDown() override {
    // program_ is null when SetUp's ASSERT_TRUE on Create failed, so Shutdown is called only for a
    // created program.
    if (program_) program_->Shutdown();
    std::filesystem::remove_all(config_);
  }

  // The field is cleared first, so the keystrokes replace its old text instead of appending to it.
  // ASSERT_NE returns from this helper only; the calling test carries on.
  void Type(const char* name, const QString& text) {
    auto* edit = shell_->window().findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // click() emits the button's clicked signal directly, with no mouse position involved.
  void Click(const char* name) {
    auto* button = shell_->window().findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  // The Setup sub-page filled for the loopback server, a recipient added, OK pressed and the
  // reload served.
  void StoreSettingsFor(int port) {
    MainWindow& w = shell_->window();
    ASSERT_TRUE(w.ClickPageButton(kButtonEmail));
    // Edit1 takes the loopback server's port and Edit2 its address. Edit5 takes 9, which the close
    // test treats as a 9 s time-out.
    Type("Edit1", QString::number(port));
    Type("Edit2", "127.0.0.1");
    Type("Edit3", "Rack");
    Type("Edit4", "rack@example.org");
    Type("Edit5", "9");
    // The combo box is set by its text, so "None" must be one of its items.
    w.findChild<QComboBox*>("ComboBox_Security")->setCurrentText("None");
    w.SelectEmailSubPage(1);
    Type("Edit7", "ops@example.org");
    // On the recipients sub-page, Image3_1P is clicked after Edit7 is filled in.
    Click("Image3_1P");
    Click("Image3_OK");
    // After OK the mail worker reloads the stored settings. Waiting for SettingsLoaded keeps a
    // following Test click from using the old, empty settings.
    ASSERT_TRUE(PumpUntil([&] { return program_->mail().settings().SettingsLoaded; }));
  }

  std::filesystem::path config_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<DesktopProgram> program_;
  std::vector<std::string> shown_;
};

TEST_F(EmailPageWindowTest, EveryControlThePageAddressesExists) {
  // Each name in kEmailPageControls must exist in the window and also pass IsKnownControl.
  for (const char* name : mail::kEmailPageControls) {
    EXPECT_NE(shell_->window().findChild<QWidget*>(name), nullptr) << name;
    EXPECT_TRUE(IsKnownControl(name)) << name;
  }
}

TEST_F(EmailPageWindowTest, TestMailFromThePageReachesTheServer) {
  // The server is started first, because its port is what gets typed into Edit1.
  testing::SmtpTestServer server;
  StoreSettingsFor(server.port());
  MainWindow& w = shell_->window();
  w.SelectEmailSubPage(0);
  ASSERT_TRUE(QDir().mkpath(RIRIZUV_ARTIFACT_DIR));
  EXPECT_TRUE(w.grab().save(RIRIZUV_ARTIFACT_DIR "/email_page_kind0_setup.png"));
  w.SelectEmailSubPage(1);
  EXPECT_TRUE(w.grab().save(RIRIZUV_ARTIFACT_DIR "/email_page_kind0_recipients.png"));

  Click("Image3_Test");
  // Success arrives as exactly one recorded message box. The server then holds one message, whose
  // envelope recipient is the address typed into Edit4.
  ASSERT_TRUE(PumpUntil([&] { return !shown_.empty(); }));
  EXPECT_EQ(shown_, std::vector<std::string>{"Send mail Success!"});
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["rcpt"], nlohmann::json::array({"rack@example.org"}));
}

TEST_F(EmailPageWindowTest, WindowKeepsRunningWhileASlowServerAnswers) {
  // The server waits 2 s before greeting, so the send takes at least that long.
  testing::SmtpTestServer server({"--greeting-delay", "2"});
  StoreSettingsFor(server.port());
  // A 10 ms timer on the GUI thread: the longest gap between its ticks is the longest time
  // the window could not react.
  Steady::time_point last = Steady::now();
  Steady::duration longest{};
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = Steady::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(10);
  // The baseline is reset right before the click, so only the send itself is measured.
  last = Steady::now();
  const auto start = Steady::now();
  Click("Image3_Test");
  ASSERT_TRUE(PumpUntil([&] { return !shown_.empty(); }));
  const auto took = Steady::now() - start;
  EXPECT_EQ(shown_, std::vector<std::string>{"Send mail Success!"});
  EXPECT_GE(took, std::chrono::seconds(2));
  // If the send blocked the GUI thread, one gap would be about 2000 ms. Staying under 500 ms shows
  // that the window kept handling events while the worker waited.
  EXPECT_LT(longest, std::chrono::milliseconds(500));
  std::printf(
      "test mail through a 2 s server: %lld ms, longest GUI gap %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
}

TEST_F(EmailPageWindowTest, ClosingDuringASendDoesNotWaitForTheServer) {
  // A 30 s greeting delay is longer than both the 9 s time-out and the 3 s bound below.
  testing::SmtpTestServer server({"--greeting-delay", "30"});
  StoreSettingsFor(server.port());  // a 9 s time-out
  Click("Image3_Test");
  // SendGuard turns true once the send is under way, so the close below happens during the
  // exchange.
  ASSERT_TRUE(PumpUntil([&] { return program_->mail().SendGuard(); }));
  const auto start = Steady::now();
  // The condition never holds and the limit is zero, so this only pumps pending events; its result
  // is ignored.
  PumpUntil([] { return false; }, std::chrono::seconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker is in the exchange
  EXPECT_TRUE(shell_->window().close());
  // close() must be accepted and return within 3 s, well before either the time-out or the
  // greeting could end the exchange.
  EXPECT_LT(Steady::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace ririzuv
