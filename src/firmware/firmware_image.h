// The firmware image file: a whole SPI flash image from address 0. Loading sums its bytes and
// checks the image GUID, the metadata signature and, for bridge kind 0, that the image is made
// for the controller's product, stopping at the first failure; a refused image is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "enclosure/enclosure_slot.h"
#include "form/ui_port.h"

namespace ririzuv {

class ImageFile;
class UpgradePageView;

// Offsets of the fields the product reads in an image (each also the flash address it lands at).
namespace image_at {
inline constexpr size_t kSignature = 128;  // "ZAZE"
inline constexpr size_t kGuid = 132;       // 16 bytes
inline constexpr size_t kFlashType = 149;
inline constexpr size_t kVersionCode = 156;  // 32-bit big-endian
inline constexpr size_t kProductCode = 160;  // 2 bytes
inline constexpr size_t kHeaderEnd = 162;
}  // namespace image_at

// Where the adjusted identification block carries the controller's own codes.
namespace ident_at {
inline constexpr size_t kVersionCode = 46;  // 32-bit big-endian
inline constexpr size_t kProductCode = 50;  // 2 bytes
}  // namespace ident_at

inline constexpr std::array<uint8_t, 4> kMetadataSignature = {'Z', 'A', 'Z', 'E'};
inline constexpr std::array<uint8_t, 16> kImageGuid = {
    0xEF, 0x6D, 0x16, 0xAE, 0xDC, 0x6F, 0x4C, 0x47, 0x9B, 0xA4, 0xB6, 0xAA, 0xE4, 0xB6, 0x9A, 0x84};
// Version codes at or below this predate product codes: no product comparison is made.
inline constexpr uint32_t kProductCodeGate = 0x13122500;
// The controller's 16-bit unit number limits the flash to 8 MiB; no larger file is loaded.
inline constexpr uint32_t kFlashAddressSpace = 0x800000;
// A byte that cannot be read is tried this many times before the load gives up.
inline constexpr int kImageReadAttempts = 3;

namespace image_text {
inline constexpr char kOpenFailed[] = "Fail to open firmware file";
inline constexpr char kReadFailedPrefix[] = "Error read from Source file. ByteCount = ";
inline constexpr char kGuidError[] = "Threr are GUID error in the firmware file.\nPlease check it.";
inline constexpr char kSignatureError[] =
    "Threr are METADATA_SINGATURE error in the firmware file.\nPlease check it.";
inline constexpr char kNotForProduct[] = "The firmware is not for this product.\nPlease check it.";
inline constexpr char kTooLarge[] =
    "The firmware file is larger than a controller flash can hold (8 MiB).\nPlease check it.";
}  // namespace image_text

struct FirmwareImage {
  std::vector<uint8_t> bytes;  // empty: no image loaded

  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
  bool loaded() const { return !bytes.empty(); }
  uint8_t flash_type() const {
    return bytes.size() > image_at::kFlashType ? bytes[image_at::kFlashType] : 0;
  }
  void Release() { std::vector<uint8_t>().swap(bytes); }
};

// What the product check knows about the enclosure chosen on the upgrade page.
struct ImageCheckTarget {
  uint8_t bridge_kind = 0;
  IdentificationBlock identification{};
};

struct ProductCheck {
  bool applies = false;          // bridge kind 0 only
  uint32_t controller_code = 0;  // F
  uint32_t image_code = 0;       // C
  bool compared = false;         // both codes above the gate: product codes were compared
  bool passed = true;
};

uint32_t ImageChecksum(std::span<const uint8_t> bytes);
bool HasImageGuid(std::span<const uint8_t> bytes);
bool HasMetadataSignature(std::span<const uint8_t> bytes);
ProductCheck CheckProduct(std::span<const uint8_t> bytes, const ImageCheckTarget& target);

// "Chksum:000001FF"
std::string ChecksumText(uint32_t sum);

// Loads `path` into `image` (released first) and checks it; true when the image stays loaded.
// Texts go to `ui` (message boxes, status-bar panels 0, 2, 3, 4) and `view` (the file name box).
bool LoadFirmwareImage(const std::string& path, ImageFile& file, const ImageCheckTarget& target,
                       UiPort& ui, UpgradePageView& view, FirmwareImage& image);

}  // namespace ririzuv
