/*
 * Sends mail over SMTP through libcurl. Connect checks the host and port, then performs a
 * reset-only transfer on a new Session so that libcurl runs the greeting, EHLO and login. It
 * retries without login when the login is denied and the server listed AUTH without LOGIN. Send
 * reuses that connected handle for one message, with OnRead feeding the text and OnDebug firing
 * transfer_start when DATA goes out. OnProgress lets the abort flag stop any transfer.
 */
#include "mail/curl_mail_transport.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace ririzuv::mail {

// Handed to every callback as its user pointer, so the Session must outlive each transfer on its
// handle; it owns both the handle and the recipient list.
struct CurlMailTransport::Session {
  CURL* curl = nullptr;
  curl_slist* recipients = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  const std::atomic<bool>* abort = nullptr;
  bool auth_offered = false;   // the EHLO reply listed AUTH
  bool login_offered = false;  // ... and LOGIN among its mechanisms
  std::function<void()> on_data;
  std::string upload;
  size_t upload_pos = 0;

  ~Session() {
    if (recipients) curl_slist_free_all(recipients);
    if (curl) curl_easy_cleanup(curl);
  }
};

namespace {

using Session = CurlMailTransport::Session;

// curl_global_init must run once before any handle is used and is not thread-safe, hence
// call_once.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "250-AUTH LOGIN PLAIN" or the older "250-AUTH=LOGIN".
void NoteServerLine(Session& s, std::string_view line) {
  // At least 9 characters guarantees that upper below has five characters, so upper[4] is in
  // range. Index 4 skips the code and its '-' or space.
  if (line.size() < 9 || line.substr(0, 3) != "250") return;
  std::string upper;
  for (char c : line.substr(4))
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Accepts "AUTH " and "AUTH="; for "250-AUTH PLAIN LOGIN", pos 5 starts at PLAIN.
  if (upper.rfind("AUTH", 0) != 0 || (upper[4] != ' ' && upper[4] != '=')) return;
  s.auth_offered = true;
  size_t pos = 5;
  while (pos < upper.size()) {
    const size_t end = upper.find_first_of(" \r\n", pos);
    if (upper.substr(pos, end == std::string::npos ? end : end - pos) == "LOGIN") {
      s.login_offered = true;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
}

// Sees libcurl's verbose traffic: incoming header data is split into lines for NoteServerLine, and
// an outgoing DATA command fires the pending callback.
int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& s = *static_cast<Session*>(user);
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_IN) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      NoteServerLine(s, text.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  } else if (type == CURLINFO_HEADER_OUT && text.size() >= 4 &&
             (text.substr(0, 4) == "DATA" || text.substr(0, 4) == "data") && s.on_data) {
    // Moving the callback out and clearing it before calling it makes it fire at most once per
    // Send.
    auto fire = std::move(s.on_data);
    s.on_data = nullptr;
    fire();
  }
  return 0;
}

// Copies the next part of the message, no more than libcurl's buffer holds; returning 0 at the end
// tells libcurl the data is complete.
size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto& s = *static_cast<Session*>(user);
  const size_t n = std::min(size * count, s.upload.size() - s.upload_pos);
  std::memcpy(buffer, s.upload.data() + s.upload_pos, n);
  s.upload_pos += n;
  return n;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// A nonzero return makes libcurl abort the transfer; without an abort flag nothing is stopped
// here.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& s = *static_cast<Session*>(user);
  return s.abort && s.abort->load() ? 1 : 0;
}

// A host name or address literal; anything else would change the URL's meaning.
bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
        c != ':' && c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

// libcurl's text for the code, followed by ": " and the error buffer's detail when there is one,
// with trailing line breaks trimmed.
std::string ErrorText(CURLcode code, const Session& s) {
  std::string text = curl_easy_strerror(code);
  if (s.error[0] != '\0') text += std::string(": ") + s.error;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Only sets options, performing nothing; a Session with a null handle means curl_easy_init failed.
std::unique_ptr<Session> OpenSession(const SmtpAccount& a, bool with_login,
                                     const std::atomic<bool>* abort, const std::string& ca_file) {
  auto s = std::make_unique<Session>();
  s->abort = abort;
  s->curl = curl_easy_init();
  if (!s->curl) return s;
  CURL* c = s->curl;
  std::string host = a.host;
  // An IPv6 literal such as ::1 becomes [::1] in the URL.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  const std::string url = std::string(a.security == Security::kSmtps ? "smtps://" : "smtp://") +
                          host + ":" + std::to_string(a.port);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s->error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(a.timeout.count() * 1000));
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(a.timeout.count()));
  // STARTTLS is attempted but not required, so the session falls back to plain text when the
  // server lacks it; smtps uses TLS from the start and needs neither.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   a.security == Security::kStartTls ? CURLUSESSL_TRY : CURLUSESSL_NONE);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  if (with_login) {
    curl_easy_setopt(c, CURLOPT_USERNAME, a.account.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, a.password.c_str());
    // Restricts the login to LOGIN, which is why Connect can detect a server that offers only
    // other mechanisms.
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  // libcurl only calls the debug function in verbose mode, and that is how the EHLO lines and DATA
  // are seen.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnDebug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, s.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, s.get());
  // The session opens with a reset, the way every message starts; it also makes libcurl run the
  // greeting, EHLO (or HELO) and the login before anything is sent.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "RSET");
  return s;
}

}  // namespace

CurlMailTransport::CurlMailTransport(Clock& clock, const std::atomic<bool>* abort,
                                     std::string ca_file)
    : clock_(clock), abort_(abort), ca_file_(std::move(ca_file)) {
  GlobalInit();
}

CurlMailTransport::~CurlMailTransport() { Disconnect(); }

bool CurlMailTransport::Connect(const SmtpAccount& account, std::string* error) {
  Disconnect();
  if (!IsPlainHost(account.host)) {
    *error = account.host.empty() ? "No E-Mail host (SMTP) is set"
                                  : "\"" + account.host + "\" is not a host name";
    return false;
  }
  if (account.port < 1 || account.port > 65535) {
    *error = "Port " + std::to_string(account.port) + " is not a TCP port";
    return false;
  }
  auto session = OpenSession(account, account.login, abort_, ca_file_);
  if (!session->curl) {
    *error = "cannot start the SMTP client";
    return false;
  }
  // This transfer carries only the connection, login and RSET; the handle keeps the connection
  // open for Send.
  CURLcode code = curl_easy_perform(session->curl);
  // Login is asked for but the server offers other mechanisms only: go on without it, as the
  // login switch means "log in where the server takes a LOGIN".
  if (code == CURLE_LOGIN_DENIED && account.login && session->auth_offered &&
      !session->login_offered) {
    // Starts over on a fresh session without credentials; the assignment destroys the failed
    // session.
    session = OpenSession(account, false, abort_, ca_file_);
    code = session->curl ? curl_easy_perform(session->curl) : CURLE_FAILED_INIT;
  }
  if (code != CURLE_OK) {
    *error = ErrorText(code, *session);
    return false;
  }
  session_ = std::move(session);
  handle_ = session_->curl;
  Fire(notify_.connected);
  return true;
}

bool CurlMailTransport::Send(const OutgoingMail& mail, std::string* error) {
  if (!session_) {
    *error = "not connected to the E-Mail host";
    return false;
  }
  if (!IsSafeAddress(mail.sender_address)) {
    *error = "\"" + mail.sender_address + "\" cannot be used as the sender's address";
    return false;
  }
  if (mail.recipients.empty()) {
    *error = "no recipient";
    return false;
  }
  Session& s = *session_;
  // libcurl keeps this list's pointer during the transfer, so the previous message's list is freed
  // only here.
  if (s.recipients) curl_slist_free_all(s.recipients);
  s.recipients = nullptr;
  for (const std::string& r : mail.recipients) {
    if (!IsSafeAddress(r)) {
      *error = "\"" + r + "\" cannot be used as a recipient's address";
      return false;
    }
    s.recipients = curl_slist_append(s.recipients, ("<" + r + ">").c_str());
  }
  const auto now = clock_.WallNow();
  s.upload = FormatMessage(mail, now, MakeMessageId(mail.sender_address, now, ++sequence_));
  s.upload_pos = 0;
  // Clearing the buffer keeps a previous failure's detail out of this message's ErrorText.
  s.error[0] = '\0';
  s.on_data = notify_.transfer_start;
  CURL* c = s.curl;
  // Drops the RSET set by OpenSession, so this transfer sends MAIL FROM, RCPT TO and DATA.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
  const std::string from = "<" + mail.sender_address + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, s.recipients);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(c, CURLOPT_READDATA, &s);
  const CURLcode code = curl_easy_perform(c);
  s.on_data = nullptr;
  if (code != CURLE_OK) {
    *error = ErrorText(code, s);
    return false;
  }
  Fire(notify_.transfer_end);
  return true;
}

void CurlMailTransport::Disconnect() {
  // Without a session, nothing happens and no disconnected notice fires, as on Connect's first
  // call.
  if (!session_) return;
  session_.reset();  // cleaning the handle up says QUIT
  handle_ = nullptr;
  Fire(notify_.disconnected);
}

}  // namespace ririzuv::mail
