// The real SMTP exchange: libcurl against a server on loopback, asserting what the server saw.
#include <gtest/gtest.h>

#include "mail/curl_mail_transport.h"
#include "mail/mail_sender.h"
#include "mail/smtp_test_server.h"
#include "support/recording_ui.h"

namespace ririzuv::mail {
namespace {

using testing::SmtpTestServer;
using Commands = std::vector<std::string>;

constexpr char kTitle[] = "RIRI ZUV v0.50.11-4c_Backup";

// Builds settings that are already loaded, without a store. PasswordState 1 switches login on. The
// quoted sender name tests escaping in the From header, and kNone sends without TLS unless a test
// changes it.
NotificationSettings SettingsFor(int port, bool login) {
  NotificationSettings s;
  s.ConnectionList = {
      std::to_string(port), "127.0.0.1", "Rack \"3\"", "rack@example.org", "5", "s3cret", "rack"};
  s.PasswordState = login ? 1 : 0;
  s.RecipientList = {"ops@example.org", "boss@example.org"};
  s.recipient_count = 2;
  s.SettingsLoaded = true;
  s.security = Security::kNone;
  return s;
}

struct SendRun {
  // Each run has its own RecordingUi, so the boxes and panels of one send are never mixed with
  // another's.
  SendResult result;
  testing::RecordingUi ui;
};

// One send through the sender with the real client; the exchange is over when it returns.
void SendTrusting(const NotificationSettings& settings, bool test_mail, SendRun& run,
                  const std::string& ca_file, PendingMail mail) {
  SystemClock clock;
  // A SystemClock is used so that time-outs take real time. ca_file names the certificate the
  // client trusts, and an empty one leaves the system's set.
  CurlMailTransport transport(clock, nullptr, ca_file);
  MailSender sender(transport, clock, run.ui, kTitle);
  // A fresh sender and transport per call means no connection or session state carries over
  // between sends.
  run.result = sender.SendPreparedMail({settings, std::move(mail), test_mail});
}

PendingMail EventMail() {
  // Mirrors the subject and body the service composes, including separator lines that start with
  // "\n", so the wire check sees how such lines are sent.
  return {{"[RIRI ZUV v0.50.11-4c_Backup Message] Disk failed"},
          {"Device1 P0 Hard Disk Drive fail.",
           "Device1 information :", "\n=========== [System Information] ==============",
           "\n===============================================", "Replace it."}};
}

// The system's certificates: the loopback server's own certificate is not among them.
void Send(const NotificationSettings& settings, bool test_mail, SendRun& run,
          PendingMail mail = EventMail()) {
  SendTrusting(settings, test_mail, run, "", std::move(mail));
}

TEST(SmtpExchangeTest, EventMailWithLoginReachesEveryRecipientInOrder) {
  SmtpTestServer server({"--auth", "rack:s3cret"});
  ASSERT_NE(server.port(), 0);
  SendRun run;
  Send(SettingsFor(server.port(), true), false, run);
  ASSERT_TRUE(run.result.delivered) << run.result.error;
  // QUIT can be logged after the send has returned, so the test waits for it before reading the
  // full command list.
  ASSERT_TRUE(server.WaitForCommand("QUIT"));
  // The server offers LOGIN and the switch is on, so AUTH LOGIN follows EHLO. There is one RCPT
  // per recipient, in list order.
  EXPECT_EQ(server.Commands(),
            (Commands{"EHLO", "AUTH LOGIN", "RSET", "MAIL FROM:<rack@example.org>",
                      "RCPT TO:<ops@example.org>", "RCPT TO:<boss@example.org>", "DATA", "QUIT"}));
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string text = messages[0]["message"];
  // The quotes inside the name are escaped with backslashes, and the whole name is quoted.
  EXPECT_NE(text.find("From: \"Rack \\\"3\\\"\" <rack@example.org>\r\n"), std::string::npos);
  EXPECT_NE(text.find("To: ops@example.org, boss@example.org\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subject: [RIRI ZUV v0.50.11-4c_Backup Message] Disk failed\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nDate: "), std::string::npos);
  EXPECT_NE(text.find("\r\nMessage-ID: <"), std::string::npos);
  // Every body line ends in CRLF, and a line starting with "\n" is sent as an empty line followed
  // by its text.
  EXPECT_NE(text.find("\r\n\r\nDevice1 P0 Hard Disk Drive fail.\r\nDevice1 information :\r\n"
                      "\r\n=========== [System Information] ==============\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Replace it.\r\n"), std::string::npos);
  EXPECT_EQ(run.ui.panels[2], "Connect");
  EXPECT_EQ(run.ui.panels[3], "Send mail Success!");
  EXPECT_TRUE(run.ui.messages.empty());
}

TEST(SmtpExchangeTest, LoginOnlyWhenSwitchedOnAndOffered) {
  struct Case {
    const char* name;
    std::vector<std::string> server;
    bool login;
  };
  // AUTH is sent only when the switch is on and the server offers LOGIN; in all three cases the
  // mail is still delivered without it.
  for (const Case& c :
       {Case{"switch off, LOGIN offered", {"--auth", "rack:s3cret"}, false},
        Case{"switch on, only PLAIN offered", {"--auth", "rack:s3cret", "--plain-only"}, true},
        Case{"switch on, no AUTH offered", {}, true}}) {
    SCOPED_TRACE(c.name);
    SmtpTestServer server(c.server);
    SendRun run;
    Send(SettingsFor(server.port(), c.login), false, run);
    EXPECT_TRUE(run.result.delivered) << run.result.error;
    ASSERT_TRUE(server.WaitForCommand("QUIT"));
    for (const auto& command : server.Commands())
      EXPECT_EQ(command.rfind("AUTH", 0), std::string::npos);
    EXPECT_EQ(server.Messages().size(), 1u);
  }
}

TEST(SmtpExchangeTest, TestMailGoesToTheSenderOnly) {
  SmtpTestServer server;
  SendRun run;
  Send(SettingsFor(server.port(), false), true, run,
       {{"[RIRI ZUV v0.50.11-4c_Backup Message] Mail Test "},
        {"[RIRI ZUV v0.50.11-4c_Backup] E-Mail test!"}});
  ASSERT_TRUE(run.result.delivered) << run.result.error;
  const auto messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The envelope holds only the sender's address, not the two stored recipients.
  EXPECT_EQ(messages[0]["rcpt"], nlohmann::json::array({"rack@example.org"}));
  ASSERT_EQ(run.ui.messages.size(), 1u);
  EXPECT_EQ(run.ui.messages[0].text, "Send mail Success!");
}

TEST(SmtpExchangeTest, HeloWhenEhloIsRefused) {
  SmtpTestServer server({"--no-ehlo"});
  SendRun run;
  Send(SettingsFor(server.port(), true), false, run);
  ASSERT_TRUE(run.result.delivered) << run.result.error;
  ASSERT_TRUE(server.WaitForCommand("QUIT"));
  const Commands commands = server.Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0], "EHLO");
  // The server refuses EHLO, so the client retries with HELO and still delivers.
  EXPECT_EQ(commands[1], "HELO");
}

TEST(SmtpExchangeTest, RefusedRecipientAndWrongPasswordAreShownAsErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> server;
    bool login;
    const char* error_part;
  };
  // One refused recipient fails the whole mail, so no message is stored. The error appears in a
  // box whose caption is kTitle.
  for (const Case& c : {Case{"refused RCPT", {"--refuse-rcpt", "boss@example.org"}, false, "RCPT"},
                        Case{"wrong password", {"--auth", "rack:other"}, true, "Login denied"}}) {
    SCOPED_TRACE(c.name);
    SmtpTestServer server(c.server);
    SendRun run;
    Send(SettingsFor(server.port(), c.login), false, run);
    EXPECT_FALSE(run.result.delivered);
    EXPECT_NE(run.result.error.find(c.error_part), std::string::npos) << run.result.error;
    ASSERT_EQ(run.ui.messages.size(), 1u);
    EXPECT_EQ(run.ui.messages[0].text, run.result.error);
    EXPECT_EQ(run.ui.messages[0].caption, kTitle);
    EXPECT_TRUE(server.Messages().empty());
  }
}

TEST(SmtpExchangeTest, AbsentOrSilentServerEndsWithinTheTimeOut) {
  int closed_port = 0;
  {
    SmtpTestServer gone;
    closed_port = gone.port();
  }
  SmtpTestServer silent({"--greeting-delay", "30"});
  for (int port : {closed_port, silent.port()}) {
    NotificationSettings s = SettingsFor(port, false);
    // With a one-second timeout, both sends must give up in under three seconds and show a single
    // error box.
    s.ConnectionList[kLineTimeOut] = "1";
    SendRun run;
    const auto start = std::chrono::steady_clock::now();
    Send(s, true, run);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(run.result.delivered);
    EXPECT_FALSE(run.result.error.empty());
    EXPECT_LT(took, std::chrono::seconds(3)) << run.result.error;
    ASSERT_EQ(run.ui.messages.size(), 1u) << port;
    EXPECT_EQ(run.ui.messages[0].icon, MessageIcon::kError);
  }
}

TEST(SmtpExchangeTest, TlsIsUsedAndItsCertificateChecked) {
  const std::string fixtures = RIRIZUV_MAIL_FIXTURES;
  const std::string cert = fixtures + "/loopback.crt", key = fixtures + "/loopback.key";
  struct Case {
    const char* name;
    std::vector<std::string> server;
    Security security;
  };
  // Each mode is tried twice. First with the system's certificates, which refuse the loopback
  // certificate before any message is sent. Then trusting that certificate, which lets the mail
  // through.
  for (const Case& c :
       {Case{"STARTTLS offered", {"--tls", cert, key}, Security::kStartTls},
        Case{"implicit TLS", {"--tls", cert, key, "--implicit-tls"}, Security::kSmtps}}) {
    SCOPED_TRACE(c.name);
    // The port is set once each server is running, since every server gets a free port of its own.
    NotificationSettings settings = SettingsFor(0, false);
    settings.security = c.security;
    {
      SmtpTestServer server(c.server);
      settings.ConnectionList[kLinePort] = std::to_string(server.port());
      SendRun run;
      Send(settings, false, run);  // a certificate nobody vouches for is refused
      EXPECT_FALSE(run.result.delivered);
      EXPECT_NE(run.result.error.find("certificate"), std::string::npos) << run.result.error;
      EXPECT_TRUE(server.Messages().empty());
    }
    SmtpTestServer server(c.server);
    settings.ConnectionList[kLinePort] = std::to_string(server.port());
    SendRun run;
    SendTrusting(settings, false, run, cert, EventMail());
    ASSERT_TRUE(run.result.delivered) << run.result.error;
    EXPECT_EQ(server.Messages().size(), 1u);
    if (c.security == Security::kStartTls) {
      const Commands commands = server.Commands();
      ASSERT_GE(commands.size(), 2u);
      // With STARTTLS, the upgrade must come straight after the greeting command, before any login
      // or envelope.
      EXPECT_EQ(commands[1], "STARTTLS");
    }
  }
}

}  // namespace
}  // namespace ririzuv::mail
