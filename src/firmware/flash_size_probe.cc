#include "firmware/flash_size_probe.h"

#include <algorithm>
#include <array>

#include "device/transport.h"
#include "firmware/firmware_image.h"

namespace ririzuv {
namespace {

// Channel failures say nothing about the flash; any other result is the controller's refusal.
bool ChannelFailed(ControllerResult r) {
  return r == ControllerResult::kOpenFailed || r == ControllerResult::kReplyReadFailed ||
         r == ControllerResult::kNoReply || r == ControllerResult::kCommandReadFailed;
}

}  // namespace

std::optional<uint32_t> ProbeFlashSize(ControllerChannel& channel, int drive) {
  if (drive < 0) return std::nullopt;
  auto lock = channel.LockExchange();
  const DriveHandle handle = OpenDriveHandle(channel.io(), static_cast<unsigned>(drive));
  if (!handle.valid()) return std::nullopt;
  // The unit holding the signature and GUID: distinctive enough to recognise a wrap-around.
  std::array<uint8_t, 128> header{};
  if (channel.ReadFlashChunk(handle, image_at::kSignature, header) != ControllerResult::kDone) {
    return std::nullopt;
  }
  const bool distinctive =
      std::equal(kMetadataSignature.begin(), kMetadataSignature.end(), header.begin()) &&
      std::equal(kImageGuid.begin(), kImageGuid.end(), header.begin() + 4);
  for (uint32_t size = kSmallestFlash; size < kFlashAddressSpace; size *= 2) {
    std::array<uint8_t, 128> unit{};
    const ControllerResult r = channel.ReadFlashChunk(handle, size + image_at::kSignature, unit);
    if (ChannelFailed(r)) return std::nullopt;
    if (r != ControllerResult::kDone) return size;
    if (distinctive && unit == header) return size;
  }
  return kFlashAddressSpace;
}

}  // namespace ririzuv
