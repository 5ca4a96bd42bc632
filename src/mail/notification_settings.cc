/*
 * Moves notification settings between the settings store, the per-event text files and the
 * in-memory NotificationSettings, and applies the page's recipient rules. Loading reads every
 * stored value, decodes the password block, then reads the subject and contents files of all four
 * events. Saving writes only the fields flagged in ChangedFields, or every field when no key
 * existed yet, and rewrites the texts of events 1 and 2. It then sets the reload bit and clears
 * SettingsLoaded, so a test mail is refused until that reload has run.
 */
#include "mail/notification_settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mail/password_block.h"
#include "mail/startup_settings.h"
#include "platform/private_files.h"

namespace ririzuv::mail {
namespace {

namespace fs = std::filesystem;

// Value names in ConnectionList order, with the ChangedFields bit of the page field that edits
// each one. The password (line 5) is stored as a block of its own.
struct StoredLine {
  ConnectionLine line;
  const char* name;
  uint8_t changed_bit;
};
// Load and save both walk this table, so an entry added here is read and written under the same
// name.
constexpr StoredLine kStoredLines[] = {
    {kLinePort, "Port", changed::kPort},
    {kLineHost, "SMTP", changed::kHost},
    {kLineSenderName, "UserName", changed::kSenderName},
    {kLineSenderAddress, "Addr", changed::kSenderAddress},
    {kLineTimeOut, "TimeOut", changed::kTimeOut},
    {kLineAccount, "UserID", changed::kAccount},
};

// Two uppercase hex digits of the index's low byte: index 10 gives "ToAddr_0A", index 3 gives
// "ToAddr_03".
std::string RecipientValueName(int index) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name = "ToAddr_";
  name += kDigits[(index >> 4) & 0x0F];
  name += kDigits[index & 0x0F];
  return name;
}

// A mail text is a few lines a person wrote; anything far larger is not one.
constexpr std::uintmax_t kMaxTextFileSize = 1u << 20;

// Lines as stored, without their line ends; an absent file is no lines, and so is anything that
// is not a regular file of a mail text's size (a FIFO there would hold the start-up for ever).
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::error_code ec;
  // The type and size are checked before any open, and any filesystem error along the way also
  // yields no lines.
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxTextFileSize || ec) {
    return lines;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    // Strips a trailing carriage return so files with CRLF line ends load the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// Empty on success, else why not.
std::string WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::error_code ec;
  // The error code is discarded; only the write's own result is reported.
  fs::create_directories(file.parent_path(), ec);
  std::string text;
  // Every line, the last one included, gets a '\n', so ReadLines returns the same lines.
  for (const std::string& line : lines) text += line + '\n';
  // Replaced whole, so a full disk leaves the old text, and whatever stood at the name (even a
  // FIFO, which an open for writing would wait on) is replaced rather than written into. The
  // texts are the user's own files: readable as ordinary files are.
  std::string error;
  if (!WriteFileAtomically(file, text, &error, 0644))
    return "cannot write " + file.string() + ": " + error;
  return {};
}

std::string RemoveFile(const fs::path& file) {
  std::error_code ec;
  // std::filesystem::remove sets no error when the file is absent, so clearing a text that was
  // never written succeeds.
  fs::remove(file, ec);
  if (ec) return "cannot delete " + file.string() + ": " + ec.message();
  return {};
}

// The first line of a list, or nothing.
std::string FirstLine(const std::vector<std::string>& lines) {
  return lines.empty() ? std::string() : lines.front();
}

}  // namespace

std::string_view SecurityName(Security security) {
  switch (security) {
    case Security::kSmtps:
      return "SMTPS";
    case Security::kNone:
      return "None";
    case Security::kStartTls:
      // kStartTls shares the return after the switch with any value outside the enum.
      break;
  }
  return "STARTTLS";
}

bool ParseSecurity(std::string_view text, Security* security) {
  std::string upper;
  // Both sides are uppercased before comparing, so "starttls", "Smtps" and "NONE" all match.
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (Security s : {Security::kStartTls, Security::kSmtps, Security::kNone}) {
    std::string name(SecurityName(s));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == name) {
      *security = s;
      return true;
    }
  }
  // On no match *security is left as it was.
  return false;
}

std::string SubjectFileName(int event) {
  // Expects event in 1..kEventCount; event 3 gives "EmailSubject Over Heat.txt".
  return "EmailSubject " + std::string(kEventNames[event - 1]) + ".txt";
}

std::string ContentsFileName(int event) {
  // Event 2 gives "EmailContens Device Removed.txt".
  return "EmailContens " + std::string(kEventNames[event - 1]) + ".txt";
}

std::string LoadNotificationSettings(SettingsStore& store, NotificationSettings& settings,
                                     std::atomic<uint8_t>& mail_request,
                                     const std::string& default_folder, const PumpEvents& pump) {
  // Absent or unreadable string values load as empty.
  auto text = [&](const char* name) {
    auto read = store.ReadString(kSettingsKey, name);
    return read.ok() ? read.value : std::string();
  };
  const auto count = store.ReadInteger(kSettingsKey, "ToAddrCount");
  // A count beyond the list's ten places cannot have been written by the page; the ten places
  // are all a damaged count can name.
  settings.recipient_count =
      count.ok() ? static_cast<int>(std::clamp<int64_t>(count.value, 0, kMaxRecipients)) : 0;
  const auto mask = store.ReadInteger(kSettingsKey, "EMailSend");
  // Only the low byte of the stored integer is kept.
  settings.DontSendMask = mask.ok() ? static_cast<uint8_t>(mask.value) : 0;
  const auto folder = store.ReadString(kSettingsKey, "FilePath");
  // An empty stored path counts as absent.
  settings.folder = folder.ok() && !folder.value.empty() ? folder.value : default_folder;

  // Reset to seven empty lines before filling, so nothing from an earlier load survives.
  settings.ConnectionList.assign(kConnectionLines, std::string());
  for (const StoredLine& s : kStoredLines) settings.ConnectionList[s.line] = text(s.name);
  const auto block = store.ReadBinary(kSettingsKey, "ProductID");
  const DecodedPassword password = DecodePasswordBlock(
      block.ok() ? std::span<const uint8_t>(block.value) : std::span<const uint8_t>());
  settings.ConnectionList[kLinePassword] = password.text;
  settings.PasswordState = password.state;
  settings.mask_byte = password.mask;

  Security security = Security::kStartTls;
  if (!ParseSecurity(text("Security"), &security)) security = Security::kStartTls;
  settings.security = security;

  settings.RecipientList.clear();
  // Indices with no readable value are skipped, so RecipientList can end up shorter than
  // recipient_count.
  for (int i = 0; i < settings.recipient_count; ++i) {
    auto read = store.ReadString(kSettingsKey, RecipientValueName(i));
    if (read.ok()) settings.RecipientList.push_back(read.value);
  }

  const fs::path dir(settings.folder);
  for (int n = 1; n <= kEventCount; ++n) {
    // The window gets a chance to process its events before each event's pair of files is read.
    if (pump) pump();
    settings.events[n - 1].subject = ReadLines(dir / SubjectFileName(n));
    settings.events[n - 1].contents = ReadLines(dir / ContentsFileName(n));
  }

  settings.SettingsLoaded = true;
  // Clears only the reload bit; a pending event-mail bit stays set for ServeRequests to handle
  // after this load.
  mail_request &= static_cast<uint8_t>(~kReloadSettings);
  settings.ChangedFields = 0;
  // The store's complaint is taken once here rather than after each read.
  return store.TakeError();
}

EmailPageValues PageValuesFrom(const NotificationSettings& settings) {
  EmailPageValues page;
  // Without a key the page opens with only port 25 and time-out 0 filled in; every other field
  // keeps its default.
  if (!settings.SettingsExist) {
    page.port = "25";
    page.time_out = "0";
    return page;
  }
  page.port = settings.line(kLinePort);
  page.host = settings.line(kLineHost);
  page.sender_name = settings.line(kLineSenderName);
  page.sender_address = settings.line(kLineSenderAddress);
  page.time_out = settings.line(kLineTimeOut);
  page.password = settings.line(kLinePassword);
  page.account = settings.line(kLineAccount);
  page.login = settings.login();
  // Mask bit 0x01 is the disk-failure box and 0x02 the device-removed box; only events 1 and 2 are
  // editable on the page.
  page.dont_send_hdd_fail = settings.DontSendMask & 0x01;
  page.dont_send_device_removed = settings.DontSendMask & 0x02;
  page.recipients = settings.RecipientList;
  // Only the first stored subject line reaches the page.
  page.subject_hdd_fail = FirstLine(settings.events[0].subject);
  page.subject_device_removed = FirstLine(settings.events[1].subject);
  page.contents_hdd_fail = settings.events[0].contents;
  page.contents_device_removed = settings.events[1].contents;
  page.security = settings.security;
  return page;
}

std::string SaveNotificationSettings(SettingsStore& store, NotificationSettings& settings,
                                     EmailPageValues& page, std::atomic<uint8_t>& mail_request) {
  std::string first_error;
  auto note = [&](bool ok) {
    // Only the first failure is recorded; later ones do not overwrite it.
    if (!ok && first_error.empty()) first_error = store.TakeError();
  };
  auto note_text = [&](const std::string& error) {
    if (!error.empty() && first_error.empty()) first_error = error;
  };

  // The defaults are written back into page itself, so the caller sees them too.
  if (page.port.empty()) page.port = "25";
  if (page.time_out.empty()) page.time_out = "0";
  // Maps each connection line to its page field; the password slot stays null and is never read,
  // since kStoredLines has no password entry.
  const std::string* field_of[kConnectionLines] = {};
  field_of[kLinePort] = &page.port;
  field_of[kLineHost] = &page.host;
  field_of[kLineSenderName] = &page.sender_name;
  field_of[kLineSenderAddress] = &page.sender_address;
  field_of[kLineTimeOut] = &page.time_out;
  field_of[kLineAccount] = &page.account;

  const bool existed = settings.SettingsExist;
  // A first save creates the key and writes every stored line, whatever ChangedFields says.
  if (!existed) note(store.CreateKey(kSettingsKey));
  for (const StoredLine& s : kStoredLines) {
    if (!existed || (settings.ChangedFields & s.changed_bit)) {
      note(store.WriteString(kSettingsKey, s.name, *field_of[s.line]));
    }
  }

  uint8_t mask = settings.DontSendMask;
  // Keeps the other six bits of the stored mask and replaces bits 0 and 1: a stored 0x05 with only
  // device-removed checked becomes 0x06.
  mask = static_cast<uint8_t>((mask & ~0x03) | (page.dont_send_hdd_fail ? 0x01 : 0) |
                              (page.dont_send_device_removed ? 0x02 : 0));
  settings.DontSendMask = mask;
  note(store.WriteInteger(kSettingsKey, "EMailSend", mask));

  // A changed login switch forces the block to be rewritten, since the switch lives in its check
  // byte.
  if (page.login != settings.login()) settings.ChangedFields |= changed::kPassword;
  if (settings.ChangedFields != 0 || !existed) {
    // Reuses the mask byte from the last load.
    const PasswordBlock block = EncodePasswordBlock(page.password, settings.mask_byte, page.login);
    note(store.WriteBinary(kSettingsKey, "ProductID", block));
  }
  if (page.security != settings.security || !existed) {
    note(store.WriteString(kSettingsKey, "Security", SecurityName(page.security)));
  }

  // Compared with the list as last loaded; at most ten addresses are written, and values past the
  // new count stay in the store but the count keeps them from being loaded.
  if (page.recipients != settings.RecipientList) {
    const int count = static_cast<int>(std::min<size_t>(page.recipients.size(), kMaxRecipients));
    note(store.WriteInteger(kSettingsKey, "ToAddrCount", count));
    settings.ChangedFields |= changed::kRecipients;
    for (int i = 0; i < count; ++i) {
      note(store.WriteString(kSettingsKey, RecipientValueName(i), page.recipients[i]));
    }
  } else if (!existed) {
    // A first save with an unchanged list still writes the count, so a later load finds the value.
    note(store.WriteInteger(kSettingsKey, "ToAddrCount",
                            static_cast<int64_t>(page.recipients.size())));
  }

  note(store.WriteString(kSettingsKey, "FilePath", settings.folder));

  const fs::path dir(settings.folder);
  struct EditedTexts {
    int event;
    const std::string& subject;
    const std::vector<std::string>& contents;
  };
  for (const EditedTexts& e :
       {EditedTexts{1, page.subject_hdd_fail, page.contents_hdd_fail},
        EditedTexts{2, page.subject_device_removed, page.contents_device_removed}}) {
    const fs::path subject = dir / SubjectFileName(e.event);
    // An emptied field deletes its file instead of writing an empty one; events 3 and 4 are never
    // touched and keep their files.
    note_text(e.subject.empty() ? RemoveFile(subject) : WriteLines(subject, {e.subject}));
    const fs::path contents = dir / ContentsFileName(e.event);
    note_text(e.contents.empty() ? RemoveFile(contents) : WriteLines(contents, e.contents));
  }

  // Nothing here wakes the worker, so the caller has to; until the reload runs, SettingsLoaded
  // stays false.
  mail_request |= kReloadSettings;
  settings.SettingsLoaded = false;
  settings.SettingsExist = true;
  return first_error;
}

AddOutcome AddRecipient(std::vector<std::string>& list, std::string_view entry) {
  // The size check comes first, so a full list ignores an entry even when it has no '@'.
  if (entry.empty() || list.size() >= kMaxRecipients) return AddOutcome::kIgnored;
  if (entry.find('@') == std::string_view::npos) return AddOutcome::kRefused;
  list.emplace_back(entry);
  return AddOutcome::kAdded;
}

bool RemoveRecipient(std::vector<std::string>& list, int row) {
  // Rows out of range, negative ones included, leave the list unchanged.
  if (row < 0 || row >= static_cast<int>(list.size())) return false;
  list.erase(list.begin() + row);
  return true;
}

}  // namespace ririzuv::mail
