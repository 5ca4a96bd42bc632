// The E-mail page's logic against a recording view: what it shows, what OK stores, and the
// messages of the add and test buttons.
#include "mail/email_page.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/temp_folder.h"
#include "support/recording_ui.h"

namespace ririzuv::mail {
namespace {

// Records each call in maps keyed by control name. A text never set reads empty, a box never set
// reads unchecked, and SelectedRow gives the same row for any grid.
class FakePageView final : public EmailPageView {
 public:
  void SetText(std::string_view c, std::string_view t) override { texts[std::string(c)] = t; }
  std::string Text(std::string_view c) const override {
    auto it = texts.find(std::string(c));
    return it == texts.end() ? std::string() : it->second;
  }
  void SetVisible(std::string_view c, bool v) override { visible[std::string(c)] = v; }
  void SetChecked(std::string_view c, bool v) override { checked[std::string(c)] = v; }
  bool IsChecked(std::string_view c) const override {
    auto it = checked.find(std::string(c));
    return it != checked.end() && it->second;
  }
  void SetGridRows(std::string_view g, const std::vector<std::string>& rows) override {
    grids[std::string(g)] = rows;
  }
  int SelectedRow(std::string_view) const override { return selected_row; }

  std::map<std::string, std::string> texts;
  std::map<std::string, bool> visible, checked;
  std::map<std::string, std::vector<std::string>> grids;
  int selected_row = -1;
};

// Never connects and reports "offline", so no test here can send mail.
class NoTransport final : public MailTransport {
 public:
  bool IsConnected() const override { return false; }
  bool Connect(const SmtpAccount&, std::string* error) override {
    *error = "offline";
    return false;
  }
  bool Send(const OutgoingMail&, std::string*) override { return false; }
  void Disconnect() override {}
};

class EmailPageTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so folder_ exists before store_ takes its path and
  // each collaborator of service_ exists before service_ is built; Start's result is discarded.
  EmailPageTest()
      : store_(folder_.path()),
        service_(store_, transport_, clock_, ui_, request_, "T", {}),
        page_(service_, store_, view_, ui_) {
    (void)service_.Start();
  }
  // Typing as the user does: the text and the field's change notification.
  void Type(const char* control, const char* text) {
    view_.texts[control] = text;
    page_.FieldEdited(control);
  }
  // Runs the service's worker step with an executor that calls the work at once, so the settings
  // stored on OK are read back before the next line.
  void Load() {
    service_.WorkerStep([](const std::function<void()>& work) { work(); });
  }

  testing::TempFolder folder_;
  SettingsStore store_;
  NoTransport transport_;
  ManualClock clock_;
  testing::RecordingUi ui_;
  std::atomic<uint8_t> request_{0};
  MailService service_;
  FakePageView view_;
  EmailPage page_;
};

TEST_F(EmailPageTest, WithoutSettingsThePageProposesDefaults) {
  // Defaults appear with no stored settings; Edit8 and Edit12 stay hidden while CheckBox8 is
  // clear.
  page_.ShowNotificationSettings();
  EXPECT_EQ(view_.texts["Edit1"], "25");
  EXPECT_EQ(view_.texts["Edit5"], "0");
  EXPECT_FALSE(view_.checked["CheckBox8"]);
  EXPECT_FALSE(view_.visible["Edit8"]);
  EXPECT_FALSE(view_.visible["Edit12"]);
}

TEST_F(EmailPageTest, SavedPageShowsAgainAfterTheReload) {
  page_.ShowNotificationSettings();
  Type("Edit2", "smtp.example.org");
  Type("Edit4", "rack@example.org");
  view_.checked["CheckBox8"] = true;
  // Checking the box in the fake shows nothing by itself; LoginSwitched reads CheckBox8 and shows
  // the fields it controls.
  page_.LoginSwitched();
  EXPECT_TRUE(view_.visible["Edit8"]);
  Type("Edit12", "rack");
  Type("Edit8", "pw");
  view_.checked["CheckBox4"] = true;
  view_.texts["Edit10"] = "Disk!";
  view_.texts["Memo6"] = "first\nsecond\n";
  view_.texts["Edit7"] = "ops@example.org";
  // The address moves from Edit7 into the list, and the grid gets a blank row after the last
  // address.
  page_.AddRecipient(EmailPage::kHddFail);
  EXPECT_EQ(view_.texts["Edit7"], "");
  EXPECT_EQ(view_.grids["StringGrid2"][0], "ops@example.org");  // both grids show the list
  EXPECT_EQ(view_.grids["StringGrid2"][1], " ");

  // OK stores the settings but leaves them unloaded, so a test mail is refused with the box below
  // until Load reads them back.
  page_.SaveNotificationSettings();
  EXPECT_FALSE(service_.settings().SettingsLoaded);
  page_.SendTestMail();
  EXPECT_EQ(ui_.messages.back().text,
            "E-Mail setting was changed, please click \"OK\" or "
            "\"Ignore\" button first!");
  Load();
  // A fresh view makes every field come from the reloaded settings rather than from the old view;
  // the memo loses its trailing line end on the way.
  view_ = FakePageView{};
  page_.ShowNotificationSettings();
  EXPECT_EQ(view_.texts["Edit1"], "25");
  EXPECT_EQ(view_.texts["Edit2"], "smtp.example.org");
  EXPECT_EQ(view_.texts["Edit8"], "pw");
  EXPECT_TRUE(view_.checked["CheckBox8"]);
  EXPECT_TRUE(view_.visible["Edit12"]);
  EXPECT_TRUE(view_.checked["CheckBox4"]);
  EXPECT_FALSE(view_.checked["CheckBox2"]);
  EXPECT_EQ(view_.texts["Edit10"], "Disk!");
  EXPECT_EQ(view_.texts["Memo6"], "first\nsecond");
  EXPECT_EQ(view_.grids["StringGrid1"][0], "ops@example.org");
}

TEST_F(EmailPageTest, RecipientButtonsFollowTheSubPageInFront) {
  page_.ShowNotificationSettings();
  // Edit6 feeds the device-remove page. An address without "@" is refused with a box and the field
  // is cleared, while "a@" is accepted.
  view_.texts["Edit6"] = "no-at-sign";
  page_.AddRecipient(EmailPage::kDeviceRemove);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "E-Mail Address formula error!");
  EXPECT_EQ(ui_.messages[0].caption, "E-Mail Message");
  EXPECT_EQ(view_.texts["Edit6"], "");
  view_.texts["Edit6"] = "a@";
  page_.AddRecipient(EmailPage::kDeviceRemove);
  // Row 0 on the HDD-fail page shows the address added on the device-remove page, so both pages
  // edit one recipient list.
  page_.GridRowSelected(EmailPage::kHddFail, 0);
  EXPECT_EQ(view_.texts["Edit7"], "a@");
  // RemoveRecipient on a row past the list's end leaves the list as it was.
  view_.selected_row = 3;  // an empty row: nothing happens
  page_.RemoveRecipient(EmailPage::kHddFail);
  EXPECT_EQ(page_.edited_recipients().size(), 1u);
  view_.selected_row = 0;
  page_.RemoveRecipient(EmailPage::kHddFail);
  EXPECT_TRUE(page_.edited_recipients().empty());
  EXPECT_EQ(view_.texts["Edit7"], "");
}

TEST_F(EmailPageTest, IgnoreRestoresFieldsButNotTheDontSendBoxes) {
  page_.ShowNotificationSettings();
  Type("Edit2", "smtp.example.org");
  page_.SaveNotificationSettings();
  Load();
  page_.ShowNotificationSettings();
  Type("Edit2", "typo");
  view_.checked["CheckBox2"] = true;
  // Revert puts back the stored Edit2 and clears the change count, but leaves CheckBox2 as the
  // user set it.
  page_.RevertNotificationSettings();
  EXPECT_EQ(view_.texts["Edit2"], "smtp.example.org");
  EXPECT_TRUE(view_.checked["CheckBox2"]);
  EXPECT_EQ(service_.settings().ChangedFields, 0);
}

}  // namespace
}  // namespace ririzuv::mail
