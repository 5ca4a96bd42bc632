// Page 1: the enclosure's backup schedule, with the hybrid-only Initialize sub-page beside it.
#include <QGroupBox>
#include <QStackedWidget>

#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {

void BuildSchedulePage(QWidget* page) {
  using namespace form;
  // The two tab images sit above the notebook, which starts at y 40 and fills the rest of the
  // page's height.
  Image(page, "Image1_Initialize", "sub_initialize", true, "Initialize", {8, 4});
  Image(page, "Image1_Schedule", "sub_schedule", true, "Schedule", {124, 4});

  auto* notebook = new QStackedWidget(page);
  notebook->setObjectName("Notebook3");
  notebook->setGeometry(0, 40, kPageWidth, kPageHeight - 40);

  auto* initialize = new QWidget(notebook);
  initialize->setObjectName("Notebook3_Initialize");
  Caption(initialize, "Initialize", {8, 8, 300, 22});
  // Sub-pages are added in order, so Initialize is index 0 of Notebook3 and Schedule is index 1.
  notebook->addWidget(initialize);

  auto* schedule = new QWidget(notebook);
  schedule->setObjectName("Notebook3_Schedule");
  Label(schedule, "Label_Backup_mess", {8, 8, 464, 22});
  Label(schedule, "Label_Backep_Period", {8, 32, 464, 22});
  CheckBox(schedule, "CheckBox_Backup", "Schedule Backup enable", {8, 60, 250, 22});
  // The group box is the shared parent of the four radio buttons, so Qt lets only one of them be
  // checked at a time.
  auto* period = new QGroupBox("Schedule Backup Period", schedule);
  period->setGeometry(8, 88, 300, 132);
  // The object names do not match the captions; code that reads these buttons goes by the object
  // names.
  RadioButton(period, "RadioButton_10min", "Off", {16, 24, 200, 22});
  RadioButton(period, "RadioButton_30min", "1 day", {16, 50, 200, 22});
  RadioButton(period, "RadioButton_1Hour", "7 days", {16, 76, 200, 22});
  RadioButton(period, "RadioButton_3Hour", "30 days", {16, 102, 200, 22});
  // The Set image at x 320 lies to the right of the group box, which ends at x 308.
  Image(schedule, "Image1_Set", "action_set", false, "Set", {320, 190});
  notebook->addWidget(schedule);
}

}  // namespace ririzuv
