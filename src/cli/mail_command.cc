// ririzuvctl mail: the notification settings and the test mail, through the same load, save
// and recipient rules as the E-mail page.
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "device/system_information.h"
#include "mail/curl_mail_transport.h"
#include "mail/mail_service.h"
#include "mail/password_block.h"
#include "mail/startup_settings.h"
#include "platform/host_info.h"
#include "platform/utf8.h"

namespace ririzuv::cli {
namespace {

using namespace ririzuv::mail;

// Message boxes are kept for the command to report in its own words; the connection's
// progress goes to standard error as it happens.
class MailConsoleUi final : public UiPort {
 public:
  MailConsoleUi(std::ostream& err, bool progress) : err_(err), progress_(progress) {}
  // Messages are only collected, split by icon; Test prints the notes when PrepareTestMail returns
  // no job.
  void ShowMessage(std::string_view text, std::string_view, MessageIcon icon) override {
    std::lock_guard lock(mutex_);
    (icon == MessageIcon::kError ? errors : notes).emplace_back(text);
  }
  // Echoes panels 2 and 3 only when progress is on, which is off in JSON mode. Texts starting with
  // "Email=" and the success text are skipped.
  void SetStatusPanel(int panel, std::string_view text) override {
    std::lock_guard lock(mutex_);
    // The outcome itself is the command's own last line.
    if (progress_ && (panel == 2 || panel == 3) && text.rfind("Email=", 0) != 0 &&
        text != kSendMailSuccess) {
      err_ << "mail: " << text << "\n";
    }
  }
  // A console has no event queue to pump.
  void ProcessPendingEvents() override {}

  // Public so Test can read them after the service has finished.
  std::vector<std::string> errors, notes;

 private:
  std::ostream& err_;
  bool progress_;
  // Guards both lists and err_ for ShowMessage and SetStatusPanel.
  std::mutex mutex_;
};

// The settings as the program would have them after start-up and the first load.
struct Loaded {
  SettingsStore store;
  NotificationSettings settings;
  // Handed by reference to LoadNotificationSettings, SaveNotificationSettings and MailService.
  std::atomic<uint8_t> request{0};
  // Holds the first error met: a repair error from start-up is kept over a later load error.
  std::string error;
};

std::unique_ptr<Loaded> LoadSettings() {
  auto l = std::make_unique<Loaded>();
  // Used with a trailing slash, both as the texts folder shown to the user and as the default
  // given to the load.
  const std::string default_folder = l->store.folder().string() + "/";
  const StartupSettings startup = RepairNotificationSettings(l->store);
  l->settings.SettingsExist = startup.settings_exist;
  l->settings.folder = default_folder;
  l->error = startup.error;
  // Without stored settings the load is skipped and the defaults set above stay.
  if (startup.settings_exist) {
    const std::string error =
        LoadNotificationSettings(l->store, l->settings, l->request, default_folder, nullptr);
    if (l->error.empty()) l->error = error;
  }
  return l;
}

// The password itself is never shown, only its state. The missing-settings case is checked first,
// so "not set" wins over "damaged".
std::string PasswordWord(const NotificationSettings& s) {
  if (!s.SettingsExist) return "not set";
  if (s.PasswordState == kPasswordDamaged) return "damaged";
  return s.line(kLinePassword).empty() ? "empty" : "set";
}

// Settings texts are kept as UTF-8 by the store, so they go into JSON as they are; DumpJson
// covers whatever else a server's error text may carry.
nlohmann::json ShowJson(const NotificationSettings& s) {
  const EmailPageValues page = PageValuesFrom(s);
  nlohmann::json j;
  j["exists"] = s.SettingsExist;
  j["Port"] = page.port;
  j["SMTP"] = page.host;
  j["UserName"] = page.sender_name;
  j["Addr"] = page.sender_address;
  j["TimeOut"] = page.time_out;
  j["UserID"] = page.account;
  j["Auth"] = page.login;
  j["Password"] = PasswordWord(s);
  j["Security"] = std::string(SecurityName(page.security));
  nlohmann::json recipients = nlohmann::json::array();
  for (const auto& r : s.RecipientList) recipients.push_back(r);
  j["recipients"] = recipients;
  nlohmann::json dont_send = nlohmann::json::array();
  // Event n is bit n-1 of DontSendMask: a mask of 0b101 lists events 1 and 3.
  for (int n = 1; n <= kEventCount; ++n)
    if (s.DontSendMask & (1 << (n - 1))) dont_send.push_back(std::string(kEventNames[n - 1]));
  j["dont_send"] = dont_send;
  j["FilePath"] = s.folder;
  return j;
}

int Show(const CliOptions& o, const Loaded& l, std::ostream& out) {
  const nlohmann::json j = ShowJson(l.settings);
  if (o.json) {
    out << DumpJson(j) << "\n";
    return kExitOk;
  }
  if (!l.settings.SettingsExist) out << "No notification settings are stored yet; defaults:\n";
  // Every key here holds a string in ShowJson; Auth is a bool and is printed on its own below.
  for (const char* key :
       {"Port", "SMTP", "UserName", "Addr", "TimeOut", "UserID", "Password", "Security"}) {
    // Pads each name to 10 columns: "UserName" (8) gets 2 spaces. No key is longer than 10, so the
    // count never goes negative.
    out << "  " << key << std::string(10 - std::string(key).size(), ' ')
        << j[key].get<std::string>() << "\n";
  }
  out << "  Auth      " << (j["Auth"].get<bool>() ? "on" : "off") << "\n";
  out << "  Recipients (" << l.settings.RecipientList.size() << "):\n";
  for (const auto& r : l.settings.RecipientList) out << "    " << r << "\n";
  for (const auto& e : j["dont_send"]) out << "  No mail for " << e.get<std::string>() << "\n";
  out << "  Texts in  " << l.settings.folder << "\n";
  return kExitOk;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Applies one FIELD VALUE to the page values the way typing into the field would; the reason
// when the value cannot be taken.
std::string ApplyField(const std::string& field, const std::string& value, EmailPageValues& page,
                       uint8_t& changed_fields) {
  struct TextField {
    const char* name;
    std::string EmailPageValues::*member;
    uint8_t bit;
  };
  static const TextField kFields[] = {
      {"Port", &EmailPageValues::port, changed::kPort},
      {"SMTP", &EmailPageValues::host, changed::kHost},
      {"UserName", &EmailPageValues::sender_name, changed::kSenderName},
      {"Addr", &EmailPageValues::sender_address, changed::kSenderAddress},
      {"TimeOut", &EmailPageValues::time_out, changed::kTimeOut},
      {"UserID", &EmailPageValues::account, changed::kAccount},
      {"Password", &EmailPageValues::password, changed::kPassword},
  };
  // AllDigits rejects empty text and signs, and the 5-digit limit keeps stoi within int range
  // before the numeric check. "99999" passes both of those but fails 65535.
  if (field == "Port" && !(AllDigits(value) && value.size() <= 5 && std::stoi(value) >= 1 &&
                           std::stoi(value) <= 65535)) {
    return "Port takes a number from 1 to 65535";
  }
  // At most two digits, so 0 to 99.
  if (field == "TimeOut" && !(AllDigits(value) && value.size() <= 2)) {
    return "TimeOut takes 0 to 99 seconds (0: the default of 10)";
  }
  if (field == "Password" && value.size() > kMaxPasswordLength) {
    return "Password takes at most 15 characters";
  }
  // The store keeps texts as UTF-8 and would replace other bytes: the value saved would not be
  // the one given. (The password is kept as bytes.)
  if (field != "Password" && !IsUtf8(value)) return field + " must be UTF-8 text";
  // Names match exactly, case included. Only fields in this table set a bit in changed_fields;
  // Auth and Security set none.
  for (const TextField& f : kFields) {
    if (field == f.name) {
      page.*f.member = value;
      changed_fields |= f.bit;
      return {};
    }
  }
  if (field == "Auth") {
    if (value != "on" && value != "off") return "Auth takes on or off";
    page.login = value == "on";
    return {};
  }
  if (field == "Security") {
    if (!ParseSecurity(value, &page.security)) return "Security takes STARTTLS, SMTPS or None";
    return {};
  }
  return "unknown field '" + field +
         "' (Port, SMTP, UserName, Addr, TimeOut, UserID, Password, Auth, Security)";
}

int Save(const CliOptions& o, Loaded& l, EmailPageValues& page, std::ostream& out,
         std::ostream& err) {
  const std::string error = SaveNotificationSettings(l.store, l.settings, page, l.request);
  if (!error.empty()) {
    err << "ririzuvctl: the settings could not be written: " << error << "\n";
    return kExitFailure;
  }
  // In plain mode a successful save prints nothing.
  if (o.json) out << DumpJson({{"saved", true}}) << "\n";
  return kExitOk;
}

int Set(const CliOptions& o, Loaded& l, std::ostream& out, std::ostream& err) {
  if (o.args.size() != 3) {
    err << "ririzuvctl: mail set takes FIELD VALUE\n";
    return kExitUsage;
  }
  std::string value = o.args[2];
  // With "-" the value is one line read from standard input, and a trailing CR from a CRLF line is
  // dropped.
  if (o.args[1] == "Password" && value == "-") {
    // Keeps the password out of the shell's history and the process list.
    std::getline(std::cin, value);
    if (!value.empty() && value.back() == '\r') value.pop_back();
  }
  EmailPageValues page = PageValuesFrom(l.settings);
  // The loaded settings' ChangedFields is updated in place, so the new bit joins any already set.
  const std::string problem = ApplyField(o.args[1], value, page, l.settings.ChangedFields);
  if (!problem.empty()) {
    err << "ririzuvctl: " << problem << "\n";
    return kExitUsage;
  }
  return Save(o, l, page, out, err);
}

int Recipients(const CliOptions& o, Loaded& l, std::ostream& out, std::ostream& err) {
  if (o.args.size() == 1) {
    if (o.json) {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& r : l.settings.RecipientList) list.push_back(r);
      out << DumpJson({{"recipients", list}}) << "\n";
    } else {
      for (const auto& r : l.settings.RecipientList) out << r << "\n";
    }
    return kExitOk;
  }
  if (o.args.size() != 3 || (o.args[1] != "add" && o.args[1] != "remove")) {
    err << "ririzuvctl: mail recipients takes add ADDR or remove ADDR\n";
    return kExitUsage;
  }
  EmailPageValues page = PageValuesFrom(l.settings);
  const std::string& address = o.args[2];
  if (o.args[1] == "add") {
    if (!IsUtf8(address)) {
      err << "ririzuvctl: the address must be UTF-8 text\n";
      return kExitUsage;
    }
    // kIgnored covers both an empty address and a full list; they are told apart here by
    // emptiness. Empty is a usage error, a full list a failure.
    switch (AddRecipient(page.recipients, address)) {
      case AddOutcome::kRefused:
        err << "ririzuvctl: " << kAddressFormulaError << "\n";
        return kExitUsage;
      case AddOutcome::kIgnored:
        err << "ririzuvctl: "
            << (address.empty()
                    ? "no address given"
                    : "the list already holds " + std::to_string(kMaxRecipients) + " addresses")
            << "\n";
        return address.empty() ? kExitUsage : kExitFailure;
      case AddOutcome::kAdded:
        break;
    }
  } else {
    // Needs an exact byte match; only the first matching entry is removed.
    const auto it = std::find(page.recipients.begin(), page.recipients.end(), address);
    if (it == page.recipients.end()) {
      err << "ririzuvctl: " << address << " is not a recipient\n";
      return kExitFailure;
    }
    (void)RemoveRecipient(page.recipients, static_cast<int>(it - page.recipients.begin()));
  }
  return Save(o, l, page, out, err);
}

int Test(const CliOptions& o, Loaded& l, std::ostream& out, std::ostream& err) {
  // A test mail needs stored settings; defaults alone are refused.
  if (!l.settings.SettingsExist) {
    err << "ririzuvctl: " << kSettingNotReady << " (store them with `ririzuvctl mail set`)\n";
    return kExitFailure;
  }
  HostInfoSources sources;
  sources.host_name = SystemHostName;
  sources.interfaces = SystemInterfaceAddresses;
  const std::vector<std::string> system_information = BuildSystemInformation(ReadHostInfo(sources));
  SystemClock clock;
  CurlMailTransport transport(clock);
  // Progress goes to standard error only outside JSON mode.
  MailConsoleUi ui(err, !o.json);
  MailService service(l.store, transport, clock, ui, l.request, ProductTitleOf(o.product_kind),
                      system_information);
  // The service works from the settings loaded and repaired here rather than loading them again.
  service.settings() = l.settings;
  auto job = service.PrepareTestMail();
  if (!job) {
    // A job that cannot be prepared leaves its reasons among the notes.
    for (const auto& n : ui.notes) err << "ririzuvctl: " << n << "\n";
    return kExitFailure;
  }
  const SendResult result = service.Deliver(*job);
  if (o.json) {
    nlohmann::json j{{"delivered", result.delivered},
                     {"to", job->settings.line(kLineSenderAddress)}};
    // An empty error text is reported as "no answer".
    if (!result.delivered) j["error"] = result.error.empty() ? "no answer" : result.error;
    out << DumpJson(j) << "\n";
  } else if (result.delivered) {
    out << kSendMailSuccess << "\n";
  } else {
    err << "ririzuvctl: "
        << (result.error.empty() ? std::string("the mail server did not take the mail")
                                 : result.error)
        << "\n";
  }
  return result.delivered ? kExitOk : kExitFailure;
}

}  // namespace

int RunMail(const CliOptions& o, std::ostream& out, std::ostream& err) {
  // No arguments gives an empty subcommand, which the check below rejects.
  const std::string sub = o.args.empty() ? std::string() : o.args[0];
  if (sub != "show" && sub != "set" && sub != "recipients" && sub != "test") {
    err << "ririzuvctl: mail takes show, set FIELD VALUE, recipients [add|remove ADDR] or test\n";
    return kExitUsage;
  }
  // Because the size is not 1 here and a valid subcommand means at least one argument, args[1]
  // exists.
  if ((sub == "show" || sub == "test") && o.args.size() != 1) {
    err << "ririzuvctl: mail " << sub << " takes no arguments, not '" << o.args[1] << "'\n";
    return kExitUsage;
  }
  auto loaded = LoadSettings();
  // A load or repair error is reported, but the command goes on with what was loaded.
  if (!loaded->error.empty()) err << "ririzuvctl: settings: " << loaded->error << "\n";
  if (sub == "show") return Show(o, *loaded, out);
  if (sub == "set") return Set(o, *loaded, out, err);
  if (sub == "recipients") return Recipients(o, *loaded, out, err);
  return Test(o, *loaded, out, err);
}

}  // namespace ririzuv::cli
