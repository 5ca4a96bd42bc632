/*
 * Loads a firmware image file into memory and decides whether it may stay loaded.
 * LoadFirmwareImage releases the old image, opens the file and refuses anything larger than the
 * flash address space. It reads the file in 64 KiB blocks, falling back to single bytes when a
 * block fails, and shows the byte-sum checksum. It then checks the GUID, the metadata signature
 * and the product codes, in that order, and stops with a message box at the first failure. The
 * bytes reach the image only after every check has passed.
 */
#include "firmware/firmware_image.h"

#include <algorithm>
#include <cstdio>

#include "firmware/image_file.h"
#include "firmware/upgrade_page_view.h"

namespace ririzuv {
namespace {

// Status-bar panels: 4 shows the file name, 0 the checksum, 2 the controller's code and 3 the
// image's code.
constexpr int kMessagePanelIndex = 4;
constexpr int kChecksumPanel = 0;
constexpr int kControllerCodePanel = 2;
constexpr int kImageCodePanel = 3;
// Example: a 150000-byte file is read as blocks at 0, 65536 and 131072, and the last block is
// 18928 bytes long.
constexpr size_t kReadBlock = 64 * 1024;

// The first byte is the most significant, so bytes 13 12 25 01 give 0x13122501. Bytes past the end
// count as 0, so a short span yields a padded code instead of reading out of range.
uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | (at + i < bytes.size() ? bytes[at + i] : 0);
  return v;
}

// Uppercase with no padding, so 0x0A gives "A"; 16 chars hold eight digits and the terminator.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// The size test comes first, so std::equal never reads past the end of a short span.
bool Matches(std::span<const uint8_t> bytes, size_t at, std::span<const uint8_t> expected) {
  return bytes.size() >= at + expected.size() &&
         std::equal(expected.begin(), expected.end(), bytes.begin() + at);
}

void ShowError(UiPort& ui, const char* text) { ui.ShowMessage(text, "Error", MessageIcon::kError); }

// Reads the whole file. A block that fails is read again byte by byte, so the warning names the
// byte that cannot be read; each byte gets a bounded number of attempts, not an endless loop.
bool ReadWhole(ImageFile& file, std::vector<uint8_t>& bytes, UiPort& ui) {
  for (size_t block = 0; block < bytes.size(); block += kReadBlock) {
    const size_t length = std::min(kReadBlock, bytes.size() - block);
    if (file.ReadAt(block, std::span(bytes).subspan(block, length))) continue;
    for (size_t offset = block; offset < block + length; ++offset) {
      int attempts = 0;
      while (!file.ReadAt(offset, std::span(bytes).subspan(offset, 1))) {
        ui.ShowMessage(image_text::kReadFailedPrefix + std::to_string(offset),
                       "Warning:", MessageIcon::kError);
        // The count is per byte. A byte that keeps failing is read three times and warned about
        // three times before the whole load fails.
        if (++attempts == kImageReadAttempts) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Unsigned addition wraps modulo 2^32; an empty span sums to 0.
uint32_t ImageChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

bool HasImageGuid(std::span<const uint8_t> bytes) {
  return Matches(bytes, image_at::kGuid, kImageGuid);
}

bool HasMetadataSignature(std::span<const uint8_t> bytes) {
  return Matches(bytes, image_at::kSignature, kMetadataSignature);
}

ProductCheck CheckProduct(std::span<const uint8_t> bytes, const ImageCheckTarget& target) {
  ProductCheck check;
  // For other bridge kinds, `passed` keeps its default of true, so the image is not held to a
  // product.
  check.applies = target.bridge_kind == 0;
  if (!check.applies) return check;
  const auto& ident = target.identification;
  // Both codes are read before the length test so they can still be shown; BigEndian32 pads a
  // short image with zeros.
  check.controller_code = BigEndian32(ident, ident_at::kVersionCode);
  check.image_code = BigEndian32(bytes, image_at::kVersionCode);
  // An image too short to carry its codes cannot be shown to fit this product.
  if (bytes.size() < image_at::kHeaderEnd) {
    check.passed = false;
    return check;
  }
  // A code equal to the gate counts as old: 0x13122500 is not compared, and the check passes.
  check.compared = check.controller_code > kProductCodeGate && check.image_code > kProductCodeGate;
  if (!check.compared) return check;
  const uint8_t high = ident[ident_at::kProductCode];
  const uint8_t low = ident[ident_at::kProductCode + 1];
  const uint8_t image_high = bytes[image_at::kProductCode];
  const uint8_t image_low = bytes[image_at::kProductCode + 1];
  // The 0x2770 and 0x2760 products share one firmware line: the family byte decides.
  if (high == 0x27 && (low == 0x70 || low == 0x60)) {
    check.passed = image_high == 0x27;
  } else {
    // Every other product needs both product-code bytes to match exactly.
    check.passed = image_high == high && image_low == low;
  }
  return check;
}

std::string ChecksumText(uint32_t sum) {
  char text[24];
  // "Chksum:" plus eight padded digits plus the terminator is 16 chars, within the 24-char buffer.
  std::snprintf(text, sizeof text, "Chksum:%08X", sum);
  return text;
}

bool LoadFirmwareImage(const std::string& path, ImageFile& file, const ImageCheckTarget& target,
                       UiPort& ui, UpgradePageView& view, FirmwareImage& image) {
  view.WidenMessagePanel();
  ui.SetStatusPanel(kMessagePanelIndex, "File:" + path);
  view.SetFileName(path);
  // Released before anything is opened, so every refusal below leaves no image loaded.
  image.Release();

  if (!file.Open(path)) {
    ShowError(ui, image_text::kOpenFailed);
    return false;
  }
  const std::optional<uint64_t> size = file.Size();
  if (!size) {
    file.Close();
    ShowError(ui, image_text::kOpenFailed);
    return false;
  }
  // Tested before the buffer is allocated, so an oversized file never claims its full size in
  // memory.
  if (*size > kFlashAddressSpace) {
    file.Close();
    ShowError(ui, image_text::kTooLarge);
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  const bool read = ReadWhole(file, bytes, ui);
  file.Close();
  if (!read) {
    ShowError(ui, image_text::kOpenFailed);
    return false;
  }

  // Shown before the checks, so even a refused file displays its sum.
  ui.SetStatusPanel(kChecksumPanel, ChecksumText(ImageChecksum(bytes)));
  if (!HasImageGuid(bytes)) {
    ShowError(ui, image_text::kGuidError);
    return false;
  }
  if (!HasMetadataSignature(bytes)) {
    ShowError(ui, image_text::kSignatureError);
    return false;
  }
  const ProductCheck product = CheckProduct(bytes, target);
  if (product.applies) {
    // The F and C codes are shown whenever the check applies, including when it then refuses the
    // image.
    ui.SetStatusPanel(kControllerCodePanel, "F:" + Hex(product.controller_code));
    ui.SetStatusPanel(kImageCodePanel, "C:" + Hex(product.image_code));
    if (!product.passed) {
      ShowError(ui, image_text::kNotForProduct);
      return false;
    }
  }
  image.bytes = std::move(bytes);
  return true;
}

}  // namespace ririzuv
