// Arbitrary notification settings as a hand edit or another program may leave them, through
// everything that reads them: the start-up repair, the load (password block included), the page
// values, the alert and test mails with their wire form, the SMTP account, and a save of edited
// values read back.
//
// Input: the settings key's file, then (after the first NUL byte) the text of every per-event
// subject and contents file; the same bytes also supply the edited values of the save.
//
// Besides memory errors and exceptions, these must hold for any input:
// - what loads stays within its limits (ten recipients, a known password state);
// - a mail's wire form has CRLF line ends only (no bare CR or LF) and no line a text could add
//   to the headers;
// - an account has a port 1..65535 and a time-out of 1..99 s;
// - a save succeeds and every saved value reads back as it was saved;
// - any 18 bytes decode as a password block, and an encoded password decodes to itself.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_composer.h"
#include "mail/mail_message.h"
#include "mail/mail_sender.h"
#include "mail/notification_settings.h"
#include "mail/password_block.h"
#include "mail/startup_settings.h"
#include "platform/settings_store.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace ririzuv;
using namespace ririzuv::mail;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

const fs::path& Folder() {
  static const testing::TempFolder temp;
  return temp.path();
}

// Valid UTF-8 of the input's bytes (each byte as the code point of the same value), without
// line breaks: what a one-line field of the page can hold.
std::string FieldText(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r' || c == '\n' || c == 0) continue;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The wire form: CRLF only, headers only from the fixed set.
void CheckWireForm(const std::string& text) {
  static const std::vector<std::string_view> kHeaders = {
      "From: ",       "To: ",           "Subject: ",      "Date: ",
      "Message-ID: ", "MIME-Version: ", "Content-Type: ", "Content-Transfer-Encoding: "};
  size_t start = 0;
  bool in_headers = true;
  size_t header = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    Check(lf != std::string::npos && lf > start && text[lf - 1] == '\r');
    const std::string_view line(text.data() + start, lf - 1 - start);
    Check(line.find('\r') == std::string_view::npos);
    if (in_headers) {
      if (line.empty()) {
        Check(header == kHeaders.size());
        in_headers = false;
      } else {
        Check(header < kHeaders.size() &&
              line.substr(0, kHeaders[header].size()) == kHeaders[header]);
        ++header;
      }
    }
    start = lf + 1;
  }
  Check(!in_headers);
}

void CheckMail(const NotificationSettings& s, const PendingMail& pending, bool test_mail) {
  OutgoingMail mail;
  mail.sender_name = s.line(kLineSenderName);
  mail.sender_address = s.line(kLineSenderAddress);
  mail.subject = pending.subject.empty() ? std::string() : pending.subject.front();
  mail.body = pending.body;
  mail.recipients = test_mail ? std::vector<std::string>{mail.sender_address} : s.RecipientList;
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1796000000));
  const std::string id = MakeMessageId(mail.sender_address, now, 7);
  Check(id.size() >= 2 && id.front() == '<' && id.back() == '>' &&
        id.find_first_of("\r\n", 0) == std::string::npos);
  CheckWireForm(FormatMessage(mail, now, id));
}

NotificationSettings Load(SettingsStore& store, const fs::path& texts) {
  const StartupSettings startup = RepairNotificationSettings(store);
  NotificationSettings s;
  s.SettingsExist = startup.settings_exist;
  s.folder = texts.string() + "/";
  std::atomic<uint8_t> request{kReloadSettings};
  if (s.SettingsExist) {
    (void)LoadNotificationSettings(store, s, request, texts.string() + "/", nullptr);
    Check((request & kReloadSettings) == 0);
  }
  return s;
}

void CheckPasswordBlock(const uint8_t* data, size_t size) {
  PasswordBlock block{};
  std::copy_n(data, std::min(size, block.size()), block.begin());
  const DecodedPassword decoded = DecodePasswordBlock(block);
  Check(decoded.state <= kPasswordDamaged);
  Check(decoded.state != kPasswordDamaged || decoded.text == kErrorFormat);
  Check(decoded.text.size() <= 16);

  // Any password (the text up to a NUL) encodes and decodes to its first 15 bytes.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string password(bytes.substr(0, bytes.find('\0')));
  const bool login = size > 0 && (data[0] & 1);
  const uint8_t mask = size > 1 ? data[1] : 0;
  const DecodedPassword back = DecodePasswordBlock(EncodePasswordBlock(password, mask, login));
  Check(back.text == password.substr(0, kMaxPasswordLength));
  Check(back.state == (login ? kPasswordValidLoginOn : kPasswordValidLoginOff));
  Check(back.mask == mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view key_text = input.substr(0, nul);
  const std::string_view event_text =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  CheckPasswordBlock(data, size);

  const fs::path store_folder = Folder() / "settings";
  const fs::path texts = Folder() / "texts";
  std::error_code ec;
  fs::remove_all(store_folder, ec);
  fs::remove_all(texts, ec);
  fs::create_directories(store_folder);
  fs::create_directories(texts);
  SettingsStore store(store_folder);
  if (!key_text.empty()) {
    std::ofstream(store.KeyFile(kSettingsKey), std::ios::binary) << key_text;
  }
  for (int n = 1; n <= kEventCount; ++n) {
    std::ofstream(texts / SubjectFileName(n), std::ios::binary) << event_text;
    std::ofstream(texts / ContentsFileName(n), std::ios::binary) << event_text;
  }

  NotificationSettings s = Load(store, texts);
  Check(s.ConnectionList.size() == kConnectionLines);
  Check(s.recipient_count >= 0 && s.recipient_count <= kMaxRecipients);
  Check(static_cast<int>(s.RecipientList.size()) <= s.recipient_count);
  Check(s.PasswordState <= kPasswordDamaged);
  Check(s.PasswordState != kPasswordDamaged || s.line(kLinePassword) == kErrorFormat);

  // Alert mails for every event number (and two that are none), and the test mail.
  const std::vector<std::string> description = {"D0 Device was removed.", std::string(event_text)};
  const std::vector<std::string> system_information = {"=====", std::string(key_text), "====="};
  for (int event = 0; event <= kEventCount + 1; ++event) {
    CheckMail(s, ComposeAlertMail(s, event, description, system_information, "RIRI ZUV"), false);
  }
  CheckMail(s, ComposeTestMail(system_information, "RIRI ZUV"), true);

  SmtpAccount account;
  std::string error;
  if (AccountFrom(s, &account, &error)) {
    Check(account.port >= 1 && account.port <= 65535);
    Check(account.timeout.count() >= 1 && account.timeout.count() <= 99);
  } else {
    Check(!error.empty());
  }

  // An edit of every field with values from the input, saved and read back.
  EmailPageValues page = PageValuesFrom(s);
  const std::string field = FieldText(event_text.substr(0, 40));
  page.port = std::to_string(1 + (size % 65535));
  page.host = field;
  page.sender_name = field + "\"\\";
  page.sender_address = field + "@example.org";
  page.time_out = std::to_string(size % 100);
  page.account = field;
  page.password = std::string(input.substr(0, std::min(nul, kMaxPasswordLength)));
  page.login = size % 2 == 1;
  page.dont_send_hdd_fail = size % 3 == 1;
  page.dont_send_device_removed = size % 5 == 1;
  page.recipients.clear();
  for (size_t i = 0; i < (size % 13); ++i)
    page.recipients.push_back(field + std::to_string(i) + "@x");
  page.subject_hdd_fail = field;
  page.subject_device_removed = field + " removed";
  page.contents_hdd_fail = {field, "", "line 3"};
  page.contents_device_removed = {};
  page.security = static_cast<Security>(size % 3);
  s.folder = texts.string() + "/";  // the texts stay in the private folder, whatever FilePath said
  s.ChangedFields = 0xFF;
  std::atomic<uint8_t> request{0};
  Check(SaveNotificationSettings(store, s, page, request).empty());
  Check(request & kReloadSettings);

  SettingsStore reopened(store_folder);
  const NotificationSettings r = Load(reopened, texts);
  const EmailPageValues back = PageValuesFrom(r);
  Check(back.port == page.port && back.host == page.host && back.sender_name == page.sender_name);
  Check(back.sender_address == page.sender_address && back.time_out == page.time_out);
  Check(back.account == page.account && back.login == page.login);
  Check(back.password == page.password);
  Check(back.dont_send_hdd_fail == page.dont_send_hdd_fail);
  Check(back.dont_send_device_removed == page.dont_send_device_removed);
  const size_t kept = std::min<size_t>(page.recipients.size(), kMaxRecipients);
  Check(back.recipients ==
        std::vector<std::string>(page.recipients.begin(), page.recipients.begin() + kept));
  Check(back.subject_hdd_fail == page.subject_hdd_fail);
  Check(back.subject_device_removed == page.subject_device_removed);
  Check(back.contents_hdd_fail == page.contents_hdd_fail);
  Check(back.contents_device_removed.empty());
  Check(back.security == page.security);
  return 0;
}
