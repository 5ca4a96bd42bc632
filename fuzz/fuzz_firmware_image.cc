// Arbitrary firmware files through the loader: the first 512 bytes also serve as the chosen
// enclosure's identification block and the first byte picks its bridge kind, so every check
// sees arbitrary codes on both sides.
//
// Besides memory errors, these must hold for any input:
// - an accepted image is the file byte for byte, and carries the GUID and the signature;
// - a refused one leaves no image and exactly one error box (or the bounded read warnings);
// - the checksum panel is always written once the file was read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "firmware/firmware_image.h"
#include "firmware/image_file.h"
#include "firmware/upgrade_page_view.h"
#include "support/recording_ui.h"

namespace {

class MemoryFile final : public ririzuv::ImageFile {
 public:
  explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Open(const std::string&) override { return true; }
  std::optional<uint64_t> Size() override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset + out.size() > bytes_.size()) return false;
    std::copy_n(bytes_.begin() + offset, out.size(), out.begin());
    return true;
  }
  void Close() override {}

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ririzuv;
  const std::span<const uint8_t> bytes(data, size);
  ImageCheckTarget target;
  target.bridge_kind = size > 0 ? data[0] & 1 : 0;
  std::copy_n(data, std::min(size, target.identification.size()), target.identification.begin());
  MemoryFile file(bytes);
  testing::RecordingUi ui;
  NullUpgradePageView view;
  FirmwareImage image;
  const bool accepted = LoadFirmwareImage("fuzz.bin", file, target, ui, view, image);
  if (accepted != image.loaded() && size != 0) std::abort();
  if (accepted) {
    if (!std::equal(image.bytes.begin(), image.bytes.end(), bytes.begin(), bytes.end())) {
      std::abort();
    }
    if (!HasImageGuid(image.bytes) || !HasMetadataSignature(image.bytes)) std::abort();
    if (!ui.messages.empty()) std::abort();
  } else if (ui.messages.size() != 1) {
    std::abort();
  }
  if (ui.panels[0] != ChecksumText(ImageChecksum(bytes))) std::abort();
  return 0;
}
