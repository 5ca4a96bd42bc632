// The request flow around the SMTP client, with a scripted client: what is composed, when it
// is sent, what the user is told, and that nothing is left stuck after a failure.
#include "mail/mail_service.h"

#include <gtest/gtest.h>

#include "platform/temp_folder.h"
#include "support/recording_ui.h"

namespace ririzuv::mail {
namespace {

// A MailTransport whose outcome each test sets beforehand: a non-empty connect_error or send_error
// makes Connect or Send fail with exactly that text, and otherwise the call succeeds. Every
// successful step fires the matching notify_ hook, so the service's panel updates run as they
// would with a real client.
class ScriptedTransport final : public MailTransport {
 public:
  bool IsConnected() const override { return connected_; }
  // Every account offered is recorded, even when the connect then fails, so tests can check the
  // timeout and login switch the service derived from the stored settings.
  bool Connect(const SmtpAccount& account, std::string* error) override {
    accounts.push_back(account);
    if (!connect_error.empty()) {
      *error = connect_error;
      return false;
    }
    connected_ = true;
    Fire(notify_.connected);
    return true;
  }
  bool Send(const OutgoingMail& mail, std::string* error) override {
    // transport_start fires before send_error is checked, so a failing send has still begun a
    // transfer when it reports its error.
    Fire(notify_.transfer_start);
    if (!send_error.empty()) {
      *error = send_error;
      return false;
    }
    sent.push_back(mail);
    Fire(notify_.transfer_end);
    return true;
  }
  void Disconnect() override {
    connected_ = false;
    // Counted on every call, so tests can check that the connection is closed once per mail.
    ++disconnects;
    Fire(notify_.disconnected);
  }

  std::string connect_error, send_error;
  std::vector<SmtpAccount> accounts;
  std::vector<OutgoingMail> sent;
  int disconnects = 0;

 private:
  bool connected_ = false;
};

constexpr char kTitle[] = "RIRI ZUV v0.50.11-4c_Backup";
// Appended to event-mail bodies between the event's own lines and its stored contents, as the
// expected body in EventMailGoesToEveryRecipientInOrderOnce shows.
const std::vector<std::string> kSystemInformation = {
    "\n=========== [System Information] ==============", "System Name : host",
    "\n==============================================="};

class MailServiceTest : public ::testing::Test {
 protected:
  // service_ is declared last so that every object it is handed already exists when it is built;
  // store_ likewise follows folder_, whose path it needs.
  MailServiceTest()
      : store_(folder_.path()),
        service_(store_, transport_, clock_, ui_, request_, kTitle, kSystemInformation) {}

  // Stored settings as a save from the page leaves them, then the start-up and first load.
  void StoreSettings(std::vector<std::string> recipients, bool login = false) {
    // The save goes through service_.settings(), the same object the service later reads, so
    // ChangedFields and SettingsExist end up as the page would leave them.
    NotificationSettings& s = service_.settings();
    s.folder = service_.default_folder();
    EmailPageValues page;
    page.port = "25";
    page.host = "smtp.example.org";
    page.sender_name = "Rack";
    page.sender_address = "rack@example.org";
    page.time_out = "3";
    page.account = "rack";
    page.password = "pw";
    page.login = login;
    page.recipients = std::move(recipients);
    page.subject_hdd_fail = "Disk failed";
    page.contents_hdd_fail = {"Replace it."};
    ASSERT_EQ(SaveNotificationSettings(store_, s, page, request_), "");
    // Resetting the settings and clearing request_ imitates a fresh start: Start must find the
    // stored values by itself and post kReloadSettings.
    s = NotificationSettings{};
    request_ = 0;
    ASSERT_EQ(service_.Start(), "");
  }
  void RunWorker() {
    // The runner calls the work at once, so each step is synchronous and the assertions after
    // RunWorker see its full effect.
    service_.WorkerStep([](const std::function<void()>& work) { work(); });
  }

  testing::TempFolder folder_;
  SettingsStore store_;
  ScriptedTransport transport_;
  ManualClock clock_;
  testing::RecordingUi ui_;
  std::atomic<uint8_t> request_{0};
  MailService service_;
};

TEST_F(MailServiceTest, StartupRequestsALoadThatTheWorkerServes) {
  StoreSettings({"ops@example.org"});
  // After Start the load is only requested; nothing is read until the worker runs.
  EXPECT_EQ(request_.load(), kReloadSettings);
  EXPECT_FALSE(service_.settings().SettingsLoaded);
  RunWorker();
  EXPECT_EQ(ui_.panels[2], "Email=1");
  EXPECT_TRUE(service_.settings().SettingsLoaded);
  EXPECT_EQ(request_.load(), 0);
  // A load alone never opens a connection.
  EXPECT_TRUE(transport_.accounts.empty());
}

TEST_F(MailServiceTest, EventMailGoesToEveryRecipientInOrderOnce) {
  StoreSettings({"ops@example.org", "boss@example.org"});
  RunWorker();
  // Two events before the worker looks: the last one is mailed, once.
  service_.RequestEventMail(2, {"Device1 RAID system fail."});
  service_.RequestEventMail(1, {"Device1 P0 Hard Disk Drive fail.", "Device1 information :"});
  RunWorker();
  EXPECT_EQ(ui_.panels[2], "Connect");
  ASSERT_EQ(transport_.sent.size(), 1u);
  const OutgoingMail& m = transport_.sent[0];
  EXPECT_EQ(m.recipients, (std::vector<std::string>{"ops@example.org", "boss@example.org"}));
  // The subject is "[" + kTitle + " Message] " followed by the stored subject of event 1, whose
  // page field is subject_hdd_fail.
  EXPECT_EQ(m.subject, "[RIRI ZUV v0.50.11-4c_Backup Message] Disk failed");
  EXPECT_EQ(m.sender_name, "Rack");
  EXPECT_EQ(m.sender_address, "rack@example.org");
  // The body runs: the event lines in order, then the three system information lines, then the
  // event's stored contents.
  EXPECT_EQ(m.body,
            (std::vector<std::string>{
                "Device1 P0 Hard Disk Drive fail.", "Device1 information :", kSystemInformation[0],
                kSystemInformation[1], kSystemInformation[2], "Replace it."}));
  EXPECT_EQ(ui_.panels[3], "Send mail Success!");
  EXPECT_TRUE(ui_.messages.empty());  // event mail ends without a box
  EXPECT_EQ(transport_.disconnects, 1);
  // After a mail, the session is back at kConnecting, the guard is released and no request is left
  // posted, so the next mail can start from scratch.
  EXPECT_EQ(service_.sender().MailSessionState(), session::kConnecting);
  EXPECT_FALSE(service_.SendGuard());
  EXPECT_EQ(request_.load(), 0);
  // The TimeOut text "3" becomes a three-second timeout; login stays off because StoreSettings
  // defaults it to false.
  EXPECT_EQ(transport_.accounts[0].timeout, std::chrono::seconds(3));
  EXPECT_FALSE(transport_.accounts[0].login);
  // The request was consumed by the first step, so a second step sends nothing more.
  RunWorker();
  EXPECT_EQ(transport_.sent.size(), 1u);
}

TEST_F(MailServiceTest, EventMailIsDroppedWithoutRecipientsOrLoadedSettings) {
  StoreSettings({});
  service_.RequestEventMail(1, {"x"});
  RunWorker();  // loads first, then finds no recipients
  EXPECT_TRUE(transport_.accounts.empty());
  EXPECT_EQ(request_.load(), 0);

  // Even with a recipient count of 1, settings that are not loaded drop the mail, and the request
  // is still cleared rather than left pending.
  service_.settings().SettingsLoaded = false;
  service_.settings().recipient_count = 1;
  service_.RequestEventMail(1, {"x"});
  RunWorker();
  EXPECT_TRUE(transport_.accounts.empty());
  EXPECT_EQ(request_.load(), 0);
}

TEST_F(MailServiceTest, EventWithoutSubjectFileHasTheBareSubject) {
  StoreSettings({"ops@example.org"});
  RunWorker();
  service_.RequestEventMail(4, {"Device1 fan fail."});
  RunWorker();
  ASSERT_EQ(transport_.sent.size(), 1u);
  // No subject was stored for event 4, so only the prefix remains, trailing space included.
  EXPECT_EQ(transport_.sent[0].subject, "[RIRI ZUV v0.50.11-4c_Backup Message] ");
}

TEST_F(MailServiceTest, TestMailGoesToTheSenderOnlyAndSaysSo) {
  StoreSettings({"ops@example.org", "boss@example.org"}, /*login=*/true);
  RunWorker();
  service_.SendTestMail();
  RunWorker();
  ASSERT_EQ(transport_.sent.size(), 1u);
  // A test mail goes to sender_address alone, whatever recipients are stored, and ends with a
  // message box instead of only a panel text.
  EXPECT_EQ(transport_.sent[0].recipients, std::vector<std::string>{"rack@example.org"});
  EXPECT_EQ(transport_.sent[0].subject, "[RIRI ZUV v0.50.11-4c_Backup Message] Mail Test ");
  EXPECT_EQ(transport_.sent[0].body.front(), "[RIRI ZUV v0.50.11-4c_Backup] E-Mail test!");
  EXPECT_TRUE(transport_.accounts[0].login);
  EXPECT_EQ(transport_.accounts[0].account, "rack");
  EXPECT_EQ(transport_.accounts[0].password, "pw");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Send mail Success!");
  EXPECT_EQ(ui_.messages[0].caption, "E-Mail Message");
}

TEST_F(MailServiceTest, TestMailIsRefusedWhileUnsavedOrNotLoaded) {
  StoreSettings({"ops@example.org"});
  service_.SendTestMail();  // not loaded yet
  RunWorker();              // the load; no test mail was queued
  // Any bit in ChangedFields marks unsaved edits on the page, and a test mail is then refused.
  service_.settings().ChangedFields = changed::kHost;
  service_.SendTestMail();
  RunWorker();
  EXPECT_TRUE(transport_.accounts.empty());
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[0].text, "E-Mail setting isn't ready!");
  EXPECT_EQ(ui_.messages[1].text,
            "E-Mail setting was changed, please click \"OK\" or \"Ignore\" button first!");
  EXPECT_EQ(ui_.messages[1].caption, "E-Mail Message");
}

TEST_F(MailServiceTest, FailuresAreShownAndLeaveNothingStuck) {
  struct Case {
    const char* connect_error;
    const char* send_error;
    const char* port;
    const char* shown;
  };
  for (const Case& c : {Case{"Couldn't connect to server", "", "25", "Couldn't connect to server"},
                        Case{"", "RCPT failed: 550", "25", "RCPT failed: 550"},
                        Case{"", "", "25x", "Port \"25x\" is not a port number"}}) {
    SCOPED_TRACE(c.shown);
    transport_.connect_error = c.connect_error;
    transport_.send_error = c.send_error;
    ui_.messages.clear();
    // Each case saves and loads afresh and clears the boxes, so it also shows that the previous
    // failure left the service able to save, load and send again.
    StoreSettings({"ops@example.org"});
    RunWorker();
    // The port text is overwritten after the load, so "25x" reaches the send unchecked and is
    // refused there with its own message.
    service_.settings().ConnectionList[kLinePort] = c.port;
    service_.RequestEventMail(1, {"x"});
    RunWorker();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, c.shown);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::kError);
    // Whichever stage failed, the guard is released, the request cleared and the transport left
    // disconnected.
    EXPECT_FALSE(service_.SendGuard());
    EXPECT_EQ(request_.load(), 0);
    EXPECT_FALSE(transport_.IsConnected());
  }
}

TEST_F(MailServiceTest, SendGuardSkipsAMailRequestedDuringASend) {
  StoreSettings({"ops@example.org"});
  RunWorker();
  // The event mail requested while the guard is held is skipped, not queued: only the test mail
  // goes out, and the guard is free afterwards.
  service_.SendTestMail();  // prepared, waiting for the worker: the guard is taken
  EXPECT_TRUE(service_.SendGuard());
  service_.RequestEventMail(1, {"x"});
  RunWorker();
  ASSERT_EQ(transport_.sent.size(), 1u);
  EXPECT_EQ(transport_.sent[0].recipients, std::vector<std::string>{"rack@example.org"});
  EXPECT_FALSE(service_.SendGuard());
}

}  // namespace
}  // namespace ririzuv::mail
