// The notification settings in memory (what the mail composer and sender read), the values the
// E-mail page edits, and the load and save between them and the settings store. Loading and
// saving run on the main thread; the mail worker only asks for a load through MailRequest.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace ririzuv::mail {

inline constexpr int kEventCount = 4;
// Event n (1..4) is kEventNames[n - 1]; the names also form the text file names.
inline constexpr std::array<std::string_view, kEventCount> kEventNames = {
    "Hard Disks Fail", "Device Removed", "Over Heat", "Fan Fail"};
inline constexpr int kMaxRecipients = 10;

// Bits of MailRequest.
inline constexpr uint8_t kReloadSettings = 0x01;
inline constexpr uint8_t kSendEventMail = 0x02;

// Bits of ChangedFields.
namespace changed {
inline constexpr uint8_t kPort = 0x01;
inline constexpr uint8_t kHost = 0x02;
inline constexpr uint8_t kSenderName = 0x04;
inline constexpr uint8_t kSenderAddress = 0x08;
inline constexpr uint8_t kTimeOut = 0x10;
inline constexpr uint8_t kPassword = 0x20;  // the password or the login switch
inline constexpr uint8_t kRecipients = 0x40;
inline constexpr uint8_t kAccount = 0x80;
}  // namespace changed

// Lines of ConnectionList.
enum ConnectionLine : int {
  kLinePort = 0,
  kLineHost = 1,
  kLineSenderName = 2,
  kLineSenderAddress = 3,
  kLineTimeOut = 4,
  kLinePassword = 5,
  kLineAccount = 6,
  kConnectionLines = 7,
};

// How the connection is protected. Stored as the value "Security"; absent means kStartTls.
enum class Security { kStartTls, kSmtps, kNone };
[[nodiscard]] std::string_view SecurityName(Security security);  // "STARTTLS", "SMTPS", "None"
[[nodiscard]] bool ParseSecurity(std::string_view text, Security* security);  // any letter case

struct EventTexts {
  std::vector<std::string> subject;   // the first line is the subject
  std::vector<std::string> contents;  // one entry per line
};

struct NotificationSettings {
  std::vector<std::string> ConnectionList = std::vector<std::string>(kConnectionLines);
  std::vector<std::string> RecipientList;
  int recipient_count = 0;  // "ToAddrCount" as read; event mail goes out only when non-zero
  uint8_t DontSendMask = 0;
  std::string folder;  // of the event text files, ending in '/'
  std::array<EventTexts, kEventCount> events;
  uint8_t PasswordState = 0;
  uint8_t mask_byte = 0;  // the password block's mask, from the last load
  Security security = Security::kStartTls;
  bool SettingsExist = false;
  bool SettingsLoaded = false;
  uint8_t ChangedFields = 0;

  const std::string& line(ConnectionLine l) const { return ConnectionList[l]; }
  bool login() const { return PasswordState & 1; }
};

// Everything the E-mail page (or `ririzuvctl mail set`) edits.
struct EmailPageValues {
  std::string port, host, sender_name, sender_address, time_out, password, account;
  bool login = false;
  bool dont_send_hdd_fail = false;                       // CheckBox2
  bool dont_send_device_removed = false;                 // CheckBox4
  std::vector<std::string> recipients;                   // the list being edited (Memo7)
  std::string subject_hdd_fail, subject_device_removed;  // Edit10, Edit11
  std::vector<std::string> contents_hdd_fail, contents_device_removed;  // Memo6, Memo4
  Security security = Security::kStartTls;
};

// "EmailSubject Hard Disks Fail.txt" and "EmailContens Hard Disks Fail.txt" for event 1.
[[nodiscard]] std::string SubjectFileName(int event);
[[nodiscard]] std::string ContentsFileName(int event);

// Lets the window breathe between file reads; may be empty.
using PumpEvents = std::function<void()>;

// Reads every value and the eight event text files. Absent values load as count 0, mask 0 and
// a damaged password ("ErrorFormat", state 2); an absent "FilePath" falls back to
// `default_folder`. Sets SettingsLoaded, clears ChangedFields and the reload bit. Returns the
// store's complaint about a damaged file, empty when there was none.
std::string LoadNotificationSettings(SettingsStore& store, NotificationSettings& settings,
                                     std::atomic<uint8_t>& mail_request,
                                     const std::string& default_folder, const PumpEvents& pump);

// What the page shows when it opens: the settings when they exist, else the defaults.
[[nodiscard]] EmailPageValues PageValuesFrom(const NotificationSettings& settings);

// Writes the changed fields (everything on a first save), the mask, the password block, the
// recipients when they differ, the folder and the event text files of events 1 and 2; then
// requests a reload. Empty Port and Time Out fields become "25" and "0" in `page`. Returns the
// first failure to write, empty when all went well.
std::string SaveNotificationSettings(SettingsStore& store, NotificationSettings& settings,
                                     EmailPageValues& page, std::atomic<uint8_t>& mail_request);

// The recipient rules of the page's add and remove buttons.
enum class AddOutcome { kIgnored, kAdded, kRefused };
inline constexpr char kAddressFormulaError[] = "E-Mail Address formula error!";
inline constexpr char kEmailCaption[] = "E-Mail Message";
// Empty entry or a full list: ignored. An entry with '@' anywhere is added as it stands;
// otherwise refused (the caller shows kAddressFormulaError).
[[nodiscard]] AddOutcome AddRecipient(std::vector<std::string>& list, std::string_view entry);
// False when `row` holds no address.
bool RemoveRecipient(std::vector<std::string>& list, int row);

}  // namespace ririzuv::mail
