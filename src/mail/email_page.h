// The E-mail page's logic: filling it from the settings, the change bits of its fields, the
// recipient list with its two grids, OK, Ignore and the test button. It drives the page through
// EmailPageView by control name and holds no widget.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "form/ui_port.h"
#include "mail/mail_service.h"
#include "mail/notification_settings.h"
#include "platform/settings_store.h"

namespace ririzuv::mail {

// The controls the page needs, addressed by their form names ("Edit1", "StringGrid1", ...).
class EmailPageView {
 public:
  virtual ~EmailPageView() = default;
  virtual void SetText(std::string_view control, std::string_view text) = 0;
  virtual std::string Text(std::string_view control) const = 0;
  virtual void SetVisible(std::string_view control, bool visible) = 0;
  virtual void SetChecked(std::string_view control, bool checked) = 0;
  virtual bool IsChecked(std::string_view control) const = 0;
  // Row i shows rows[i]; a grid has as many rows as it was laid out with.
  virtual void SetGridRows(std::string_view grid, const std::vector<std::string>& rows) = 0;
  // -1 when no row is selected.
  virtual int SelectedRow(std::string_view grid) const = 0;
};

inline constexpr int kGridRows = 10;

// Every control the page addresses, so a test can hold them against the window.
inline constexpr const char* kEmailPageControls[] = {
    "Edit1",         "Edit2",          "Edit3",
    "Edit4",         "Edit5",          "Edit6",
    "Edit7",         "Edit8",          "Edit10",
    "Edit11",        "Edit12",         "CheckBox2",
    "CheckBox4",     "CheckBox8",      "Memo4",
    "Memo6",         "StringGrid1",    "StringGrid2",
    "Label_Account", "Label_Password", "ComboBox_Security"};

class EmailPage {
 public:
  enum SubPage { kSetup = 0, kHddFail = 1, kDeviceRemove = 2 };

  EmailPage(MailService& service, SettingsStore& store, EmailPageView& view, UiPort& ui);

  // Opening the page: everything from the settings (or the defaults), unchanged.
  void ShowNotificationSettings();
  // The user typed into a field (Edit1..Edit5, Edit8, Edit12): its ChangedFields bit.
  void FieldEdited(std::string_view control);
  // CheckBox8 ticked or cleared: the login fields follow it.
  void LoginSwitched();
  void AddRecipient(SubPage sub_page);
  void RemoveRecipient(SubPage sub_page);
  // A grid row picked: its text goes to that sub-page's entry field.
  void GridRowSelected(SubPage sub_page, int row);
  void SaveNotificationSettings();    // Image3_OK
  void RevertNotificationSettings();  // Image3_Ignore
  void SendTestMail();                // Image3_Test

  const std::vector<std::string>& edited_recipients() const { return recipients_; }

 private:
  void Fill(bool with_dont_send_boxes);
  void ShowLoginFields(bool shown);
  void RefreshGrids();
  EmailPageValues Gather() const;

  MailService& service_;
  SettingsStore& store_;
  EmailPageView& view_;
  UiPort& ui_;
  std::vector<std::string> recipients_;  // the list being edited (the hidden Memo7)
  // The security choice has no ChangedFields bit; an unsaved change of it still holds the
  // test mail back, which would otherwise go out the old way.
  bool security_edited_ = false;
};

}  // namespace ririzuv::mail
