/*
 * Checks RepairNotificationSettings against a SettingsStore kept in a fresh temporary folder for
 * each test. With no settings key it reports defaults and writes nothing. With only an address it
 * fills UserID from the part before '@' and adds EMailSend as 0, and values already stored stay as
 * they are.
 */
#include "mail/startup_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace ririzuv {
namespace {

class StartupSettingsTest : public ::testing::Test {
 protected:
  // folder_ must be built before store_ reads it; the member order below guarantees that, and the
  // random suffix keeps each fixture's folder apart from others.
  StartupSettingsTest()
      : folder_(std::filesystem::temp_directory_path() /
                ("ririzuv-settings-" + std::to_string(std::random_device{}()))),
        store_(folder_) {}
  ~StartupSettingsTest() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  SettingsStore store_;
};

TEST_F(StartupSettingsTest, MissingKeyMeansDefaultsAndNoWrites) {
  const StartupSettings s = RepairNotificationSettings(store_);
  EXPECT_FALSE(s.settings_exist);
  EXPECT_FALSE(s.reload_requested);
  EXPECT_EQ(s.default_text_folder, folder_.string() + "/");
  EXPECT_FALSE(store_.KeyExists(kSettingsKey));
}

TEST_F(StartupSettingsTest, UserIdTakenFromAddressAndSendFlagAdded) {
  struct Case {
    const char* addr;
    const char* user;
  };
  // An address without '@' is kept whole as the user, and one that starts with '@' gives an empty
  // user.
  for (const Case& c :
       {Case{"alice@example.org", "alice"}, Case{"no-at-sign", "no-at-sign"}, Case{"@lead", ""}}) {
    // Each case starts from a key that holds only Addr, so the repair has to add UserID and
    // EMailSend every time.
    ASSERT_TRUE(store_.DeleteKey(kSettingsKey));
    ASSERT_TRUE(store_.WriteString(kSettingsKey, "Addr", c.addr));
    const StartupSettings s = RepairNotificationSettings(store_);
    EXPECT_TRUE(s.settings_exist);
    EXPECT_TRUE(s.reload_requested);
    EXPECT_EQ(store_.ReadString(kSettingsKey, "UserID").value, c.user) << c.addr;
    EXPECT_EQ(store_.ReadInteger(kSettingsKey, "EMailSend").value, 0);
  }
}

TEST_F(StartupSettingsTest, ExistingValuesAreKept) {
  ASSERT_TRUE(store_.WriteString(kSettingsKey, "Addr", "bob@example.org"));
  ASSERT_TRUE(store_.WriteString(kSettingsKey, "UserID", "robert"));
  ASSERT_TRUE(store_.WriteInteger(kSettingsKey, "EMailSend", 1));
  (void)RepairNotificationSettings(store_);
  EXPECT_EQ(store_.ReadString(kSettingsKey, "UserID").value, "robert");
  EXPECT_EQ(store_.ReadInteger(kSettingsKey, "EMailSend").value, 1);
}

}  // namespace
}  // namespace ririzuv
