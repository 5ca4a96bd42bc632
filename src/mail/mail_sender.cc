/*
 * Runs one send. AccountFrom turns the stored lines into an SmtpAccount. SendPreparedMail then
 * connects if needed, waits for the connected notification, sends, waits for the transfer to
 * finish and disconnects. Apart from SendPreparedMail itself, only the transport's notifications,
 * set in the constructor, write state_, and both waits poll it.
 */
#include "mail/mail_sender.h"

namespace ririzuv::mail {
namespace {

// Each wait loop allows 20 polls of 500 ms, ten seconds in all.
constexpr int kWaits = 20;
constexpr uint32_t kWaitMs = 500;

// Plain decimal digits only: "25x" or " 25" is a typing error, not port 25.
bool ParseDecimal(const std::string& text, long max, long* value) {
  // Nine digits at most keep v below a billion, so the sum cannot overflow a long.
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

}  // namespace

bool AccountFrom(const NotificationSettings& settings, SmtpAccount* account, std::string* error) {
  long port = 0;
  // Port 0 and anything above 65535 are refused; the time-out below falls back to a default
  // instead of failing.
  if (!ParseDecimal(settings.line(kLinePort), 65535, &port) || port == 0) {
    *error = "Port \"" + settings.line(kLinePort) + "\" is not a port number";
    return false;
  }
  long seconds = 0;
  // Only 1 to 99 seconds are taken; "0", "" or "120" give kDefaultMailTimeout.
  account->timeout = ParseDecimal(settings.line(kLineTimeOut), 99, &seconds) && seconds > 0
                         ? std::chrono::seconds(seconds)
                         : kDefaultMailTimeout;
  account->host = settings.line(kLineHost);
  account->port = static_cast<int>(port);
  account->login = settings.login();
  account->account = settings.line(kLineAccount);
  account->password = settings.line(kLinePassword);
  account->security = settings.security;
  return true;
}

MailSender::MailSender(MailTransport& transport, Clock& clock, UiPort& ui, std::string title)
    : transport_(transport), clock_(clock), ui_(ui), title_(std::move(title)) {
  transport_.set_notifications({
      .connected =
          [this] {
            state_ = session::kConnected;
            ui_.SetStatusPanel(2, kConnect);
          },
      .transfer_start =
          [this] {
            state_ = session::kTransferring;
            ui_.SetStatusPanel(3, kMailIsSending);
          },
      .transfer_end =
          [this] {
            state_ = session::kTransferred;
            ui_.SetStatusPanel(3, kSendMailSuccess);
          },
      .disconnected = [this] { state_ = session::kConnecting; },
  });
}

void MailSender::Fail(const std::string& error) {
  ui_.ShowMessage(error, title_, MessageIcon::kError);
  if (transport_.IsConnected()) transport_.Disconnect();
}

SendResult MailSender::SendPreparedMail(const MailJob& job) {
  SendResult result;
  const NotificationSettings& s = job.settings;
  // An open connection is reused as it stands, without checking it against these settings.
  if (!transport_.IsConnected()) {
    state_ = session::kConnecting;
    SmtpAccount account;
    // A connection that cannot be made ends the send the way a failed transfer does: the
    // user reads why, and the next request finds the sender ready.
    if (!AccountFrom(s, &account, &result.error) || !transport_.Connect(account, &result.error)) {
      Fail(result.error);
      return result;
    }
  }
  // Polls until the connected notification arrives or the waits run out; kIdle gives up without
  // sending.
  for (int i = 0; i < kWaits; ++i) {
    const uint8_t state = state_.load();
    if (state == session::kConnecting) {
      clock_.SleepMs(kWaitMs);
    } else if (state == session::kConnected) {
      OutgoingMail mail;
      mail.sender_name = s.line(kLineSenderName);
      mail.sender_address = s.line(kLineSenderAddress);
      mail.subject = job.mail.subject.empty() ? std::string() : job.mail.subject.front();
      mail.body = job.mail.body;
      // The test mail goes only to the sender's own address.
      mail.recipients =
          job.test_mail ? std::vector<std::string>{mail.sender_address} : s.RecipientList;
      if (!transport_.Send(mail, &result.error)) {
        Fail(result.error);
        return result;
      }
      break;
    } else if (state == session::kIdle) {
      break;
    }
  }
  // Delivery is judged only by the transfer-end notification arriving within another ten seconds;
  // no error text is set when it does not arrive.
  for (int i = 0; i < kWaits && state_.load() != session::kTransferred; ++i) {
    clock_.SleepMs(kWaitMs);
  }
  result.delivered = state_.load() == session::kTransferred;
  if (job.test_mail && result.delivered) {
    ui_.ShowMessage(kSendMailSuccess, kEmailCaption, MessageIcon::kNone);
  }
  // The connection is closed after every attempt, so the next job connects afresh.
  if (transport_.IsConnected()) transport_.Disconnect();
  return result;
}

}  // namespace ririzuv::mail
