// Page 2: firmware upgrade of the chosen enclosure, with its file and progress display.
#include "app/form_widgets.h"
#include "app/page_layouts.h"

namespace ririzuv {

void BuildUpgradePage(QWidget* page) {
  using namespace form;
  Image(page, "Image2_D1", "device1", true, "Device1", {8, 4});
  Image(page, "Image2_D2", "device2", true, "Device2", {106, 4});
  QLabel* device = Label(page, "Label54", {8, 42, 464, 40}, Qt::AlignLeft | Qt::AlignTop);
  device->setWordWrap(true);

  Caption(page, "Firmware File:", {8, 92, 100, 22});
  QLineEdit* file = Edit(page, "Edit9", {110, 92, 362, 22});
  file->setReadOnly(true);
  Image(page, "Image2_Load", "action_load", false, "Load File", {8, 126});
  Image(page, "Image2_Upgrade", "action_upgrade", false, "Upgrade", {126, 126});

  // Shown only while an upgrade runs; its own caption carries the step ("Process 1 / 3").
  QLabel* progress = Panel(page, "Panel1", {8, 176, 464, 110});
  Label(progress, "Label12", {12, 30, 440, 20}, Qt::AlignCenter);
  ProgressBar(progress, "ProgressBar1", {12, 62, 440, 22});
}

}  // namespace ririzuv
