// The Upgrade page's logic: the load button's dialog answer becomes the loaded image, checked
// against the enclosure chosen on the page; the upgrade button runs the upgrade on it. Both do
// nothing while firmware maintenance is running.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "firmware/firmware_image.h"
#include "firmware/firmware_upgrade.h"

namespace ririzuv {

class ImageFile;

// The enclosure chosen on the page, with its identification block, as the last detection has it.
struct ChosenEnclosure {
  UpgradeDevice device;
  IdentificationBlock identification{};
};

// Slot `slot` of a detection's tables, as an upgrade addresses it.
inline ChosenEnclosure ChosenEnclosureAt(const DetectionTables& tables, int slot) {
  ChosenEnclosure c;
  c.device.slot = slot;
  c.device.enclosure_count = tables.count;
  c.device.enclosure = tables.slots[slot];
  c.identification = tables.identification[tables.slots[slot].drive()];
  return c;
}

class UpgradePage {
 public:
  // `chosen` answers nothing while no enclosure is listed.
  UpgradePage(FirmwareUpgrade& upgrade, UiPort& ui, UpgradePageView& view,
              std::function<std::optional<ChosenEnclosure>()> chosen)
      : upgrade_(upgrade), ui_(ui), view_(view), chosen_(std::move(chosen)) {}

  // Whether the load button may open its file dialog now.
  bool MayOpenFileDialog() const { return !upgrade_.MaintenanceBusy(); }
  // The dialog's answer; nothing when it was cancelled, which keeps the loaded image.
  void FileChosen(const std::optional<std::string>& path, ImageFile& file);
  // The upgrade button. Nothing happens (kBusy) while maintenance runs.
  UpgradeOutcome UpgradeClicked();

  const FirmwareImage& image() const { return image_; }

 private:
  FirmwareUpgrade& upgrade_;
  UiPort& ui_;
  UpgradePageView& view_;
  std::function<std::optional<ChosenEnclosure>()> chosen_;
  FirmwareImage image_;
};

}  // namespace ririzuv
