/*
 * Turns the page's two buttons into upgrade calls: a chosen file is loaded and checked against
 * whatever enclosure is chosen at that moment, and the upgrade runs on the image loaded last.
 */
#include "firmware/upgrade_page.h"

namespace ririzuv {

void UpgradePage::FileChosen(const std::optional<std::string>& path, ImageFile& file) {
  if (!path || upgrade_.MaintenanceBusy()) return;
  ImageCheckTarget target;
  // With no enclosure listed, the target keeps its default-built bridge kind and identification.
  if (const std::optional<ChosenEnclosure> c = chosen_()) {
    target.bridge_kind = c->device.enclosure.bridge_kind;
    target.identification = c->identification;
  }
  LoadFirmwareImage(*path, file, target, ui_, view_, image_);
}

UpgradeOutcome UpgradePage::UpgradeClicked() {
  if (upgrade_.MaintenanceBusy()) return UpgradeOutcome::kBusy;
  const std::optional<ChosenEnclosure> c = chosen_();
  return upgrade_.UpgradeFirmware(image_, c ? c->device : UpgradeDevice{});
}

}  // namespace ririzuv
