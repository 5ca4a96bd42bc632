// Page 3: notification settings in three sub-pages (Setup, HDD_Fail, DeviceRemove).
#include <QComboBox>
#include <QStackedWidget>

#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {
namespace {

// Builds the Setup sub-page with fixed geometry; the object names are how QtEmailPageView,
// FormView and the bindings find these fields.
QWidget* BuildSetup(QWidget* parent) {
  using namespace form;
  auto* setup = new QWidget(parent);
  setup->setObjectName("Notebook2_Setup");
  Caption(setup, "Port", {8, 8, 150, 22});
  Edit(setup, "Edit1", {160, 8, 60, 22});
  Caption(setup, "( Default 25 )", {226, 8, 120, 22});
  Caption(setup, "E-Mail Host (SMTP)", {8, 36, 150, 22});
  Edit(setup, "Edit2", {160, 36, 300, 22});
  Caption(setup, "Name", {8, 64, 150, 22});
  Edit(setup, "Edit3", {160, 64, 300, 22});
  Caption(setup, "E-Mail Address", {8, 92, 150, 22});
  Edit(setup, "Edit4", {160, 92, 300, 22});
  Caption(setup, "Connect E-mail Host", {8, 120, 150, 22});
  Caption(setup, "Time Out", {160, 120, 60, 22});
  Edit(setup, "Edit5", {222, 120, 40, 22}, 2);
  Caption(setup, "(Sec)", {268, 120, 50, 22});

  QCheckBox* login = CheckBox(setup, "CheckBox8", "SMTP Login Authentication", {8, 150, 250, 22});
  QLabel* account_caption = Caption(setup, "Account:", {28, 178, 130, 22});
  QLineEdit* account = Edit(setup, "Edit12", {160, 178, 200, 22});
  QLabel* password_caption = Caption(setup, "Password:", {28, 206, 130, 22});
  QLineEdit* password = Edit(setup, "Edit8", {160, 206, 200, 22}, 15);
  password->setEchoMode(QLineEdit::Password);
  // The login fields belong to the switch: they are there only while it is ticked.
  auto show_login = [=](bool on) {
    for (QWidget* w : {static_cast<QWidget*>(account_caption), static_cast<QWidget*>(account),
                       static_cast<QWidget*>(password_caption), static_cast<QWidget*>(password)}) {
      w->setVisible(on);
    }
  };
  QObject::connect(login, &QCheckBox::toggled, setup, show_login);
  // toggled fires only on a change, so the box starts unticked with its login fields hidden by
  // this direct call.
  show_login(false);

  // The two captions get names so they can be found by name like the other controls.
  account_caption->setObjectName("Label_Account");
  password_caption->setObjectName("Label_Password");

  // How the connection to the host is protected: STARTTLS where offered, SMTPS, or plain.
  Caption(setup, "Security", {8, 236, 150, 22});
  auto* security = new QComboBox(setup);
  security->setObjectName("ComboBox_Security");
  // The item text is what the view's Text reads back from this combo, so changing a label changes
  // the value the logic receives.
  security->addItems({"STARTTLS", "SMTPS", "None"});
  security->setGeometry(160, 236, 120, 22);

  Image(setup, "Image3_Test", "action_test", false, "Test Mail", {350, 236});
  return setup;
}

// One builder serves both event sub-pages; they differ only in the object names passed in and the
// note text.
QWidget* BuildEventPage(QWidget* parent, const char* page_name, const char* entry, const char* add,
                        const char* remove, const char* grid, const char* subject,
                        const char* contents, const char* dont_send, const char* event_info) {
  using namespace form;
  auto* event = new QWidget(parent);
  event->setObjectName(page_name);
  Edit(event, entry, {8, 8, 260, 22});
  Image(event, add, "action_plus", false, "+", {274, 6});
  Image(event, remove, "action_minus", false, "-", {308, 6});
  Grid(event, grid, {8, 36, 262, 118}, 10, {240}, 18);
  // event_info ends in "and ", so for the HDD sub-page the note reads "Auto Add :", "Hard Disk
  // Fail info. and ", "system info. in front of E-Mail contents." on three lines.
  QLabel* note = Caption(event,
                         QStringLiteral("Auto Add :\n%1\nsystem info. in front of E-Mail contents.")
                             .arg(QString::fromUtf8(event_info)),
                         {280, 40, 192, 80}, Qt::AlignLeft | Qt::AlignTop);
  note->setWordWrap(true);
  Caption(event, "Subject", {8, 160, 60, 22});
  Edit(event, subject, {70, 160, 402, 22});
  Memo(event, contents, {8, 186, 464, 58});
  CheckBox(event, dont_send, "Don't send EMail for this event.", {8, 248, 300, 22});
  return event;
}

}  // namespace

void BuildEmailPage(QWidget* page) {
  using namespace form;
  // The three tab images sit above the stacked widget at x 8, 132 and 256.
  Image(page, "Image3_Setup", "tab_setup", true, "Setup", {8, 4});
  Image(page, "Image3_HDDFail", "tab_hddfail", true, "HDD Fail", {132, 4});
  Image(page, "Image3_DeviceRemove", "tab_devremove", true, "Device Removed", {256, 4});

  auto* notebook = new QStackedWidget(page);
  notebook->setObjectName("Notebook2");
  notebook->setGeometry(0, 36, kPageWidth, 274);
  // The order of addWidget sets the stack indices: 0 Setup, 1 HDD_Fail, 2 DeviceRemove.
  notebook->addWidget(BuildSetup(notebook));
  notebook->addWidget(BuildEventPage(notebook, "Notebook2_HDD_Fail", "Edit7", "Image3_1P",
                                     "Image3_1M", "StringGrid1", "Edit10", "Memo6", "CheckBox2",
                                     "Hard Disk Fail info. and "));
  notebook->addWidget(BuildEventPage(notebook, "Notebook2_DeviceRemove", "Edit6", "Image3_2P",
                                     "Image3_2M", "StringGrid2", "Edit11", "Memo4", "CheckBox4",
                                     "Device Removed info. and "));

  Image(page, "Image3_OK", "action_ok", false, "OK", {280, 314});
  Image(page, "Image3_Ignore", "action_ignore", false, "Ignore", {380, 314});
  // The recipient list being edited; both grids show it.
  Memo(page, "Memo7", {0, 0, 10, 10})->hide();
}

}  // namespace ririzuv
