// Page 0: the displayed enclosure's mode, capacity, fan and temperature, firmware revision and
// both member disks, with the centre text for progress or health.
#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {

void BuildStatusPage(QWidget* page) {
  using namespace form;
  Image(page, "Image0_D1", "device1", true, "Device1", {8, 4});
  Image(page, "Image0_D2", "device2", true, "Device2", {106, 4});
  CheckBox(page, "CheckBox1", "Device1", {212, 9, 80, 22});
  CheckBox(page, "CheckBox3", "Device2", {294, 9, 80, 22});
  Image(page, "Image0_Log", "action_log", false, "Event Log", {380, 4});

  Caption(page, "Mode:", {12, 46, 120, 20});
  Label(page, "Label17", {134, 46, 160, 20});
  Caption(page, "System Capacity:", {12, 68, 120, 20});
  Label(page, "Label27", {134, 68, 160, 20});
  Caption(page, "Firmware Version:", {12, 90, 120, 20});
  Label(page, "Label48", {134, 90, 160, 20});

  QLabel* fan = Panel(page, "Panel11", {300, 44, 172, 66});
  Caption(fan, "Fan:", {8, 8, 80, 20});
  Label(fan, "Label5", {90, 8, 44, 20}, Qt::AlignRight | Qt::AlignVCenter);
  Caption(fan, "RPM", {138, 8, 30, 20});
  Caption(fan, "Temperature:", {8, 36, 80, 20});
  Label(fan, "Label7", {90, 36, 44, 20}, Qt::AlignRight | Qt::AlignVCenter);

  // The two member disks either side of the centre text.
  QLabel* hdd1 = Caption(page, "HDD1", {12, 124, 140, 22}, Qt::AlignCenter);
  SetPointSize(hdd1, 10, true);
  QLabel* capacity1 = Label(page, "Label25", {12, 148, 140, 36}, Qt::AlignHCenter | Qt::AlignTop);
  QLabel* model1 = Label(page, "Label51", {12, 186, 140, 40}, Qt::AlignHCenter | Qt::AlignTop);
  QLabel* hdd2 = Caption(page, "HDD2", {328, 124, 140, 22}, Qt::AlignCenter);
  SetPointSize(hdd2, 10, true);
  QLabel* capacity2 = Label(page, "Label26", {328, 148, 140, 36}, Qt::AlignHCenter | Qt::AlignTop);
  QLabel* model2 = Label(page, "Label52", {328, 186, 140, 40}, Qt::AlignHCenter | Qt::AlignTop);
  for (QLabel* label : {capacity1, capacity2}) SetPointSize(label, 11, true);
  for (QLabel* label : {model1, model2}) label->setWordWrap(true);

  QLabel* centre = Label(page, "Label18", {158, 124, 164, 110}, Qt::AlignCenter);
  SetPointSize(centre, 16, true);

  QLabel* detecting = Label(page, "StaticText1", {90, 246, 300, 30}, Qt::AlignCenter);
  SetPointSize(detecting, 13, true);

  Button(page, "Button3", "Stop HDD1 Scan", {12, 236, 140, 26});
  Button(page, "Button4", "Stop HDD2 Scan", {328, 236, 140, 26});
  Label(page, "StaticText10", {12, 300, 300, 22});
  Button(page, "Button5", "<<", {330, 298, 40, 24});
  Button(page, "Button6", ">>", {374, 298, 40, 24});

  // Controls the program keeps hidden from start-up on; they exist so every rule about them
  // has a control to act on.
  CheckBox(page, "CheckBox6", "", {12, 324, 100, 20})->hide();
  CheckBox(page, "CheckBox7", "Auto Scan", {120, 324, 100, 20})->hide();
  Button(page, "BitBtn2", "", {230, 322, 60, 24})->hide();
  Panel(page, "Panel8", {300, 322, 60, 24})->hide();
  Memo(page, "Memo1", {0, 0, 10, 10})->hide();
  Memo(page, "Memo2", {0, 0, 10, 10})->hide();
}

}  // namespace ririzuv
