/*
 * Keeps the E-mail page and the notification settings in step. Fill copies the settings, or a few
 * defaults, into the controls and clears the change bits. FieldEdited marks the edited fields, and
 * Gather reads the controls back for the save. Recipients live only in recipients_, and both grids
 * and both entry fields mirror it, so every add or remove edits the vector and then redraws.
 */
#include "mail/email_page.h"

namespace ririzuv::mail {
namespace {

// Ties an edit control to the ChangedFields bit that FieldEdited sets for it; a control that is
// not listed sets no bit.
struct FieldBit {
  const char* control;
  uint8_t bit;
};
constexpr FieldBit kFieldBits[] = {
    {"Edit1", changed::kPort},       {"Edit2", changed::kHost},
    {"Edit3", changed::kSenderName}, {"Edit4", changed::kSenderAddress},
    {"Edit5", changed::kTimeOut},    {"Edit8", changed::kPassword},
    {"Edit12", changed::kAccount},
};

// The device-removed sub-page has its own entry field and grid; the setup and HDD-fail sub-pages
// share the other pair.
const char* EntryOf(EmailPage::SubPage p) {
  return p == EmailPage::kDeviceRemove ? "Edit6" : "Edit7";
}
const char* GridOf(EmailPage::SubPage p) {
  return p == EmailPage::kDeviceRemove ? "StringGrid2" : "StringGrid1";
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

// A memo's lines; an empty memo has none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.back().empty()) lines.pop_back();  // the break after the last line
  return lines;
}

}  // namespace

EmailPage::EmailPage(MailService& service, SettingsStore& store, EmailPageView& view, UiPort& ui)
    : service_(service), store_(store), view_(view), ui_(ui) {}

void EmailPage::ShowLoginFields(bool shown) {
  for (const char* control : {"Edit8", "Edit12", "Label_Account", "Label_Password"}) {
    view_.SetVisible(control, shown);
  }
}

void EmailPage::RefreshGrids() {
  // Rows past the end of the list show a single space, and recipients beyond kGridRows are not
  // shown; both grids get the same list.
  std::vector<std::string> rows(kGridRows, " ");
  for (size_t i = 0; i < recipients_.size() && i < rows.size(); ++i) rows[i] = recipients_[i];
  view_.SetGridRows("StringGrid1", rows);
  view_.SetGridRows("StringGrid2", rows);
}

void EmailPage::Fill(bool with_dont_send_boxes) {
  NotificationSettings& s = service_.settings();
  if (s.SettingsExist) {
    const EmailPageValues page = PageValuesFrom(s);
    view_.SetText("Edit1", page.port);
    view_.SetText("Edit2", page.host);
    view_.SetText("Edit3", page.sender_name);
    view_.SetText("Edit4", page.sender_address);
    view_.SetText("Edit5", page.time_out);
    view_.SetText("Edit8", page.password);
    view_.SetText("Edit12", page.account);
    if (with_dont_send_boxes) {
      view_.SetChecked("CheckBox2", page.dont_send_hdd_fail);
      view_.SetChecked("CheckBox4", page.dont_send_device_removed);
    }
    view_.SetChecked("CheckBox8", page.login);
    ShowLoginFields(page.login);
    view_.SetText("Edit10", page.subject_hdd_fail);
    view_.SetText("Edit11", page.subject_device_removed);
    view_.SetText("Memo6", JoinLines(page.contents_hdd_fail));
    view_.SetText("Memo4", JoinLines(page.contents_device_removed));
    view_.SetText("ComboBox_Security", SecurityName(page.security));
    recipients_ = page.recipients;
    RefreshGrids();
  } else {
    // Without stored settings only port 25, time-out 0 and the login switch are set; every other
    // field keeps what it already showed.
    view_.SetText("Edit1", "25");
    view_.SetText("Edit5", "0");
    view_.SetChecked("CheckBox8", false);
    ShowLoginFields(false);
  }
  // Both entry fields and the change state are cleared either way, so the page opens with nothing
  // marked as edited.
  view_.SetText("Edit6", "");
  view_.SetText("Edit7", "");
  s.ChangedFields = 0;
  security_edited_ = false;
}

void EmailPage::ShowNotificationSettings() { Fill(true); }
// Ignore refills everything except the two don't-send boxes, which keep their current ticks.
void EmailPage::RevertNotificationSettings() { Fill(false); }

void EmailPage::FieldEdited(std::string_view control) {
  if (control == "ComboBox_Security") security_edited_ = true;
  for (const FieldBit& f : kFieldBits) {
    if (control == f.control) service_.settings().ChangedFields |= f.bit;
  }
}

void EmailPage::LoginSwitched() { ShowLoginFields(view_.IsChecked("CheckBox8")); }

void EmailPage::AddRecipient(SubPage sub_page) {
  const std::string entry = view_.Text(EntryOf(sub_page));
  // An ignored entry stays as typed; an added or refused address clears the entry, a refused one
  // after its message.
  switch (mail::AddRecipient(recipients_, entry)) {
    case AddOutcome::kIgnored:
      return;
    case AddOutcome::kAdded:
      RefreshGrids();
      break;
    case AddOutcome::kRefused:
      ui_.ShowMessage(kAddressFormulaError, kEmailCaption, MessageIcon::kNone);
      break;
  }
  view_.SetText(EntryOf(sub_page), "");
}

void EmailPage::RemoveRecipient(SubPage sub_page) {
  // The row comes from this sub-page's own grid, and nothing changes, not even the entry field,
  // when the helper reports no removal.
  if (!mail::RemoveRecipient(recipients_, view_.SelectedRow(GridOf(sub_page)))) return;
  view_.SetText(EntryOf(sub_page), "");
  RefreshGrids();
}

void EmailPage::GridRowSelected(SubPage sub_page, int row) {
  // A row past the end of the list shows the same single space that the empty grid rows hold.
  const std::string text =
      row >= 0 && row < static_cast<int>(recipients_.size()) ? recipients_[row] : " ";
  view_.SetText(EntryOf(sub_page), text);
}

EmailPageValues EmailPage::Gather() const {
  EmailPageValues page;
  page.port = view_.Text("Edit1");
  page.host = view_.Text("Edit2");
  page.sender_name = view_.Text("Edit3");
  page.sender_address = view_.Text("Edit4");
  page.time_out = view_.Text("Edit5");
  page.password = view_.Text("Edit8");
  page.account = view_.Text("Edit12");
  page.login = view_.IsChecked("CheckBox8");
  page.dont_send_hdd_fail = view_.IsChecked("CheckBox2");
  page.dont_send_device_removed = view_.IsChecked("CheckBox4");
  page.recipients = recipients_;
  page.subject_hdd_fail = view_.Text("Edit10");
  page.subject_device_removed = view_.Text("Edit11");
  page.contents_hdd_fail = SplitLines(view_.Text("Memo6"));
  page.contents_device_removed = SplitLines(view_.Text("Memo4"));
  // page.security is set only when the combo box text parses; otherwise it keeps the default from
  // EmailPageValues.
  Security security = service_.settings().security;
  if (ParseSecurity(view_.Text("ComboBox_Security"), &security)) page.security = security;
  return page;
}

void EmailPage::SaveNotificationSettings() {
  EmailPageValues page = Gather();
  const std::string error =
      mail::SaveNotificationSettings(store_, service_.settings(), page, service_.mail_request());
  service_.WakeWorker();  // the save asks the worker for a reload
  // Port and time-out are set again from page after the save, so any value the save left in them
  // shows on the page.
  view_.SetText("Edit1", page.port);
  view_.SetText("Edit5", page.time_out);
  // A save clears the unsaved security change even when it reports an error, so the test button
  // works again afterwards.
  security_edited_ = false;
  if (!error.empty()) {
    ui_.ShowMessage("The E-Mail settings could not be saved: " + error, kEmailCaption,
                    MessageIcon::kError);
  }
}

void EmailPage::SendTestMail() {
  if (security_edited_) {
    ui_.ShowMessage(kSettingChanged, kEmailCaption, MessageIcon::kNone);
    return;
  }
  service_.SendTestMail();
}

}  // namespace ririzuv::mail
