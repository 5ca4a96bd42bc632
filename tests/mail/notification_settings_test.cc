/*
 * Tests saving and loading the mail notification settings through a SettingsStore in a temporary
 * folder, the event text files kept in a "texts" subfolder, and the recipient-list rules. The
 * fixture keeps one NotificationSettings and one request flag, both shared by Save and Load. A
 * test saves page values, sees kReloadSettings posted, then loads into the same or a reset object
 * and compares. A first save writes every value, while a later save writes only the fields marked
 * in ChangedFields. Load clears the request and sets SettingsLoaded.
 */
#include "mail/notification_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "mail/password_block.h"
#include "mail/startup_settings.h"
#include "platform/temp_folder.h"

namespace ririzuv::mail {
namespace {

namespace fs = std::filesystem;

class NotificationSettingsTest : public ::testing::Test {
 protected:
  // The store and the text files live in separate subfolders, and folder is set before any save so
  // that FilePath is written with it.
  NotificationSettingsTest() : store_(folder_.path() / "config") { settings_.folder = Folder(); }

  // The trailing slash is part of the value: file names are joined to it by plain concatenation,
  // and FilePath is compared as this exact string.
  std::string Folder() const { return (folder_.path() / "texts").string() + "/"; }
  void Load() {
    EXPECT_EQ(LoadNotificationSettings(store_, settings_, request_, Folder(), nullptr), "");
  }
  std::string Save(EmailPageValues& page) {
    return SaveNotificationSettings(store_, settings_, page, request_);
  }
  EmailPageValues FullPage() {
    // Every field is filled. dont_send_device_removed is the only "don't send" switch set, which
    // gives DontSendMask 0x02, and login true gives kPasswordValidLoginOn.
    EmailPageValues page;
    page.port = "2525";
    page.host = "mail.example.org";
    page.sender_name = "Rack 3";
    page.sender_address = "rack3@example.org";
    page.time_out = "7";
    page.password = "pa55word";
    page.account = "rack3";
    page.login = true;
    page.dont_send_device_removed = true;
    page.recipients = {"a@x", "b@y", "c@z"};
    page.subject_hdd_fail = "Disk trouble";
    page.contents_hdd_fail = {"Please replace the disk.", "Thanks"};
    return page;
  }
  // Only .value is taken, so a value that is absent or unreadable compares as whatever the store
  // returns for it.
  std::string Text(const char* name) { return store_.ReadString(kSettingsKey, name).value; }

  testing::TempFolder folder_;
  SettingsStore store_;
  NotificationSettings settings_;
  std::atomic<uint8_t> request_{0};
};

TEST_F(NotificationSettingsTest, FirstSaveWritesEverythingAndLoadsBack) {
  EmailPageValues page = FullPage();
  // A FIFO where a text goes is replaced, not written into (which would wait for a reader).
  fs::create_directories(Folder());
  ASSERT_EQ(::mkfifo((Folder() + "EmailSubject Hard Disks Fail.txt").c_str(), 0600), 0);
  EXPECT_EQ(Save(page), "");
  // The save replaced the FIFO with a regular file instead of blocking while waiting for a reader.
  EXPECT_TRUE(fs::is_regular_file(Folder() + "EmailSubject Hard Disks Fail.txt"));
  EXPECT_EQ(request_.load(), kReloadSettings);
  EXPECT_TRUE(settings_.SettingsExist);
  EXPECT_FALSE(settings_.SettingsLoaded);
  // ToAddr_00 and ToAddr_02 bound the three recipients, which are numbered from zero with two
  // digits.
  for (const char* name : {"Port", "SMTP", "UserName", "Addr", "TimeOut", "UserID", "EMailSend",
                           "ProductID", "ToAddrCount", "ToAddr_00", "ToAddr_02", "FilePath"}) {
    const auto names = store_.ValueNames(kSettingsKey);
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_TRUE(fs::exists(Folder() + "EmailSubject Hard Disks Fail.txt"));
  EXPECT_TRUE(fs::exists(Folder() + "EmailContens Hard Disks Fail.txt"));
  // The device-removed subject was empty on the page, so no file is made for it.
  EXPECT_FALSE(fs::exists(Folder() + "EmailSubject Device Removed.txt"));

  settings_ = NotificationSettings{};
  // SettingsExist is kept, as after Start finds the stored values, so that Load reads them back.
  settings_.SettingsExist = true;
  Load();
  EXPECT_EQ(request_.load(), 0);
  EXPECT_TRUE(settings_.SettingsLoaded);
  // The lines come in this order: port, host, sender name, sender address, timeout, password,
  // account.
  EXPECT_EQ(settings_.ConnectionList,
            (std::vector<std::string>{"2525", "mail.example.org", "Rack 3", "rack3@example.org",
                                      "7", "pa55word", "rack3"}));
  EXPECT_EQ(settings_.PasswordState, kPasswordValidLoginOn);
  EXPECT_EQ(settings_.DontSendMask, 0x02);
  EXPECT_EQ(settings_.recipient_count, 3);
  const EmailPageValues shown = PageValuesFrom(settings_);
  EXPECT_EQ(shown.recipients, page.recipients);
  EXPECT_EQ(shown.subject_hdd_fail, "Disk trouble");
  EXPECT_EQ(shown.contents_hdd_fail, page.contents_hdd_fail);
  EXPECT_TRUE(shown.login);
  EXPECT_TRUE(shown.dont_send_device_removed);
  EXPECT_FALSE(shown.dont_send_hdd_fail);
}

TEST_F(NotificationSettingsTest, FirstSaveOfEmptyPageStoresDefaultsAndZeroCount) {
  EmailPageValues page = PageValuesFrom(settings_);  // no key yet: the page's defaults
  EXPECT_EQ(page.port, "25");
  // A cleared port falls back to "25", but a cleared timeout is stored as "0": empty fields are
  // not all treated alike.
  page.port.clear();
  page.time_out.clear();
  EXPECT_EQ(Save(page), "");
  EXPECT_EQ(Text("Port"), "25");
  EXPECT_EQ(Text("TimeOut"), "0");
  EXPECT_EQ(store_.ReadInteger(kSettingsKey, "ToAddrCount").value, 0);
  EXPECT_EQ(store_.ReadInteger(kSettingsKey, "EMailSend").value, 0);
  // The store is written with the fixture's folder, trailing slash included.
  EXPECT_EQ(Text("FilePath"), Folder());
}

TEST_F(NotificationSettingsTest, LaterSaveWritesOnlyChangedFields) {
  EmailPageValues page = FullPage();
  ASSERT_EQ(Save(page), "");
  Load();
  const auto block = store_.ReadBinary(kSettingsKey, "ProductID").value;
  page = PageValuesFrom(settings_);
  page.host = "other.example.org";  // edited without its change notification: not written
  page.port = "587";
  // Only kPort is marked, so SMTP keeps "mail.example.org" even though the page now says
  // otherwise.
  settings_.ChangedFields = changed::kPort;
  ASSERT_EQ(Save(page), "");
  EXPECT_EQ(Text("Port"), "587");
  EXPECT_EQ(Text("SMTP"), "mail.example.org");
  // Any change re-encodes the password field as it stands: same password, same switch.
  EXPECT_EQ(store_.ReadBinary(kSettingsKey, "ProductID").value, block);
}

TEST_F(NotificationSettingsTest, FlippingOnlyTheLoginSwitchRewritesTheBlock) {
  EmailPageValues page = FullPage();
  ASSERT_EQ(Save(page), "");
  Load();
  page = PageValuesFrom(settings_);
  page.login = false;
  ASSERT_EQ(Save(page), "");
  // The switch is stored in the password block, so flipping it alone marks kPassword. Reloading
  // gives the same password with kPasswordValidLoginOff.
  EXPECT_EQ(settings_.ChangedFields & changed::kPassword, changed::kPassword);
  Load();
  EXPECT_EQ(settings_.line(kLinePassword), "pa55word");
  EXPECT_EQ(settings_.PasswordState, kPasswordValidLoginOff);
}

TEST_F(NotificationSettingsTest, ShrunkRecipientListKeepsStaleValuesUnread) {
  EmailPageValues page = FullPage();
  ASSERT_EQ(Save(page), "");
  Load();
  page = PageValuesFrom(settings_);
  // Index 1 refers to the list after the first removal: {a, b, c} becomes {b, c}, then {b}.
  ASSERT_TRUE(RemoveRecipient(page.recipients, 0));
  ASSERT_TRUE(RemoveRecipient(page.recipients, 1));
  ASSERT_EQ(Save(page), "");
  // Only the count and ToAddr_00 are rewritten. The stale ToAddr_02 stays in the store but is
  // never read, because a load reads only as many entries as the count says.
  EXPECT_EQ(store_.ReadInteger(kSettingsKey, "ToAddrCount").value, 1);
  EXPECT_EQ(Text("ToAddr_00"), "b@y");
  EXPECT_EQ(Text("ToAddr_02"), "c@z");
  Load();
  EXPECT_EQ(settings_.RecipientList, std::vector<std::string>{"b@y"});
}

TEST_F(NotificationSettingsTest, ClearedTextsDeleteTheirFiles) {
  EmailPageValues page = FullPage();
  ASSERT_EQ(Save(page), "");
  Load();
  page = PageValuesFrom(settings_);
  page.subject_hdd_fail.clear();
  page.contents_hdd_fail.clear();
  ASSERT_EQ(Save(page), "");
  EXPECT_FALSE(fs::exists(Folder() + "EmailSubject Hard Disks Fail.txt"));
  EXPECT_FALSE(fs::exists(Folder() + "EmailContens Hard Disks Fail.txt"));
}

TEST_F(NotificationSettingsTest, AbsentValuesLoadAsSoundDefaults) {
  ASSERT_TRUE(store_.WriteString(kSettingsKey, "Addr", "x@y"));
  ASSERT_TRUE(store_.WriteInteger(kSettingsKey, "ToAddrCount", 500));  // damaged count
  ASSERT_TRUE(store_.WriteString(kSettingsKey, "ToAddr_00", "first@x"));
  Load();
  EXPECT_EQ(settings_.line(kLinePassword), "ErrorFormat");
  EXPECT_EQ(settings_.PasswordState, kPasswordDamaged);
  EXPECT_FALSE(settings_.login());
  EXPECT_EQ(settings_.DontSendMask, 0);
  // A count of 500 is clamped to kMaxRecipients, and only the one ToAddr value that exists ends up
  // in the list.
  EXPECT_EQ(settings_.recipient_count, kMaxRecipients);
  EXPECT_EQ(settings_.RecipientList, std::vector<std::string>{"first@x"});
  EXPECT_EQ(settings_.folder, Folder());
  // With no stored security value, the default is kStartTls.
  EXPECT_EQ(settings_.security, Security::kStartTls);
  for (const EventTexts& e : settings_.events) {
    EXPECT_TRUE(e.subject.empty());
    EXPECT_TRUE(e.contents.empty());
  }
}

TEST_F(NotificationSettingsTest, EventTextFilesOfAllFourEventsAreRead) {
  folder_.Write("texts/EmailSubject Fan Fail.txt", "Fan!\r\n");
  folder_.Write("texts/EmailContens Over Heat.txt", "line 1\nline 2\n");
  ASSERT_TRUE(store_.WriteString(kSettingsKey, "FilePath", Folder()));
  Load();
  // Trailing "\r\n" and "\n" are stripped from each line. events[3] holds the Fan Fail texts and
  // events[2] the Over Heat texts.
  EXPECT_EQ(settings_.events[3].subject, std::vector<std::string>{"Fan!"});
  EXPECT_EQ(settings_.events[2].contents, (std::vector<std::string>{"line 1", "line 2"}));

  // What cannot be a mail text is no text: a FIFO (reading it would wait for ever) and a file
  // far larger than any.
  ASSERT_EQ(::mkfifo((fs::path(Folder()) / "EmailSubject Over Heat.txt").c_str(), 0600), 0);
  folder_.Write("texts/EmailContens Fan Fail.txt", "big\r\n");
  // A file of 1 MiB plus one byte is read as no text, while the untouched fan subject file still
  // loads.
  fs::resize_file(fs::path(Folder()) / "EmailContens Fan Fail.txt", (1u << 20) + 1);
  Load();
  EXPECT_TRUE(settings_.events[2].subject.empty());
  EXPECT_TRUE(settings_.events[3].contents.empty());
  EXPECT_EQ(settings_.events[3].subject, std::vector<std::string>{"Fan!"});
}

TEST(RecipientRulesTest, AddAndRemove) {
  std::vector<std::string> list;
  // An empty entry is ignored and one without '@' is refused. Anything containing '@' is added as
  // typed, duplicates included, and an eleventh entry is ignored.
  EXPECT_EQ(AddRecipient(list, ""), AddOutcome::kIgnored);
  EXPECT_EQ(AddRecipient(list, "no-at-sign"), AddOutcome::kRefused);
  EXPECT_EQ(AddRecipient(list, "@"), AddOutcome::kAdded);
  EXPECT_EQ(AddRecipient(list, " a@ "), AddOutcome::kAdded);  // kept as typed
  EXPECT_EQ(AddRecipient(list, " a@ "), AddOutcome::kAdded);  // duplicates allowed
  EXPECT_EQ(list, (std::vector<std::string>{"@", " a@ ", " a@ "}));
  while (list.size() < 10) ASSERT_EQ(AddRecipient(list, "x@y"), AddOutcome::kAdded);
  EXPECT_EQ(AddRecipient(list, "eleventh@y"), AddOutcome::kIgnored);
  // Indices outside 0..size-1 are refused, and removing index 0 shifts the rest down.
  EXPECT_FALSE(RemoveRecipient(list, 10));
  EXPECT_FALSE(RemoveRecipient(list, -1));
  EXPECT_TRUE(RemoveRecipient(list, 0));
  EXPECT_EQ(list.front(), " a@ ");
  EXPECT_EQ(list.size(), 9u);
}

}  // namespace
}  // namespace ririzuv::mail
