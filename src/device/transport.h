// The lowest layer between the product and an enclosure: open a physical drive and move single
// sectors with READ(10), WRITE(10) and INQUIRY. It knows nothing of the controller protocol.
#pragma once

#include <cstdint>
#include <span>

#include "device/drive_handle.h"
#include "platform/drive_io.h"

namespace ririzuv {

class UiPort;

// Opens physical drive `drive_number`. Read access unless the exchange writes sectors.
[[nodiscard]] DriveHandle OpenDriveHandle(DriveIo& io, unsigned drive_number,
                                          DriveAccess access = DriveAccess::kRead);

// Each returns true exactly when the device reported success. `buffer` must hold count × 512
// bytes (36 for INQUIRY). A backend that throws counts as a failure; `ui`, when given, shows it.
[[nodiscard]] bool ReadSectors(const DriveHandle& handle, uint32_t lba, std::span<uint8_t> buffer,
                               uint8_t count, UiPort* ui = nullptr);
[[nodiscard]] bool WriteSectors(const DriveHandle& handle, uint32_t lba,
                                std::span<const uint8_t> buffer, uint8_t count,
                                UiPort* ui = nullptr);
[[nodiscard]] bool InquiryDevice(const DriveHandle& handle, std::span<uint8_t, 36> buffer,
                                 UiPort* ui = nullptr);

}  // namespace ririzuv
