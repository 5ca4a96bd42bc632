/*
 * Adapts the E-mail page logic's view interface to the main window's widgets and connects the
 * window's signals to that logic. Combo boxes and recipient grids are found among the window's
 * children by object name; every other control goes through FormView. BindEmailPage routes page
 * entry, image clicks, user edits, the security choice and grid clicks to the matching EmailPage
 * calls, so renaming a widget silently cuts its link.
 */
#include "app/email_page_binding.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "app/main_window.h"

namespace ririzuv {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

template <typename T>
T* QtEmailPageView::Find(std::string_view control) const {
  // window_ is a QPointer, so once the window is destroyed the lookup gives null instead of using
  // a dangling pointer.
  return window_ ? window_->findChild<T*>(ToQString(control)) : nullptr;
}

void QtEmailPageView::SetText(std::string_view control, std::string_view text) {
  // A combo box of that name takes the text as its current choice; any other control is left to
  // FormView.
  if (auto* combo = Find<QComboBox>(control)) {
    combo->setCurrentText(ToQString(text));
    return;
  }
  form_.SetText(control, text);
}

std::string QtEmailPageView::Text(std::string_view control) const {
  if (auto* combo = Find<QComboBox>(control)) return combo->currentText().toStdString();
  return form_.Text(control);
}

void QtEmailPageView::SetGridRows(std::string_view grid, const std::vector<std::string>& rows) {
  auto* table = Find<QTableWidget>(grid);
  if (!table) return;
  // Only the table's existing rows are filled: with 10 rows and 3 entries, rows 3 to 9 get a
  // single space, and entries beyond row 9 are dropped. A cell without an item gets a new one.
  for (int r = 0; r < table->rowCount(); ++r) {
    const QString text = r < static_cast<int>(rows.size()) ? ToQString(rows[r]) : QString(" ");
    if (auto* item = table->item(r, 0)) {
      item->setText(text);
    } else {
      table->setItem(r, 0, new QTableWidgetItem(text));
    }
  }
}

int QtEmailPageView::SelectedRow(std::string_view grid) const {
  auto* table = Find<QTableWidget>(grid);
  // -1 when no table of that name exists, the same value currentRow gives when nothing is
  // selected.
  return table ? table->currentRow() : -1;
}

void BindEmailPage(MainWindow& window, mail::EmailPage& page) {
  using Page = mail::EmailPage;
  QObject::connect(&window, &MainWindow::pageEntered, &window, [&page](int entered) {
    if (entered == kPageEmail) page.ShowNotificationSettings();
  });
  QObject::connect(&window, &MainWindow::controlClicked, &window, [&page](const QString& name) {
    if (name == "Image3_1P") page.AddRecipient(Page::kHddFail);
    if (name == "Image3_2P") page.AddRecipient(Page::kDeviceRemove);
    if (name == "Image3_1M") page.RemoveRecipient(Page::kHddFail);
    if (name == "Image3_2M") page.RemoveRecipient(Page::kDeviceRemove);
    if (name == "Image3_OK") page.SaveNotificationSettings();
    if (name == "Image3_Ignore") page.RevertNotificationSettings();
    if (name == "Image3_Test") page.SendTestMail();
    if (name == "CheckBox8") page.LoginSwitched();
  });
  // Only the user's typing marks a field changed; the page filling itself does not.
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit8", "Edit12"}) {
    if (auto* edit = window.findChild<QLineEdit*>(name)) {
      // The name is copied into a std::string captured by value, so each slot keeps its own
      // control name after the loop ends.
      const std::string control = name;
      QObject::connect(edit, &QLineEdit::textEdited, &window,
                       [&page, control] { page.FieldEdited(control); });
    }
  }
  if (auto* security = window.findChild<QComboBox*>("ComboBox_Security")) {
    // activated fires only when the user picks an entry, not when SetText changes the current
    // text, which keeps the page's own filling from counting as an edit.
    QObject::connect(security, &QComboBox::activated, &window,
                     [&page] { page.FieldEdited("ComboBox_Security"); });
  }
  for (auto [grid, sub_page] :
       {std::pair{"StringGrid1", Page::kHddFail}, std::pair{"StringGrid2", Page::kDeviceRemove}}) {
    if (auto* table = window.findChild<QTableWidget*>(grid)) {
      QObject::connect(table, &QTableWidget::cellClicked, &window,
                       [&page, sub_page](int row, int) { page.GridRowSelected(sub_page, row); });
    }
  }
}

}  // namespace ririzuv
